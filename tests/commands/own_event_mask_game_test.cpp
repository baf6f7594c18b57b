// The mask flag set on "this event" by a context whose event stayed on a map the hero has left,
// in the real player: the event of the same number on the new map is not masked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnMaskShot = "shot.jpg";

// The effect command on the screen mask: `kind` with the character range first..last.
EventCommand MaskEffect(int kind, int32_t first, int32_t last) {
    return MakeCommand({kCodeEffect, 3 | kind << 4, 0, first, last});
}
constexpr int kFillMaskWithOnes = 4, kMaskCharacters = 7;

MapEventDef ChipEvent(int id, int x, int y, const std::string& chip) {
    EventPage page;
    page.graphicFile = chip;
    return EventWithPage(id, x, y, page);
}

// How many pixels of the saved screen are close to `colour` (0xRRGGBB): the screen is a JPEG.
int CountNear(const fs::path& file, uint32_t colour) {
    const int image = LoadImageFile(file.string());
    if (image <= 0) return -1;
    int width = 0, height = 0, count = 0;
    GetImageSize(image, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = GetImagePixel(image, x, y);
            bool near = true;
            for (int shift : {16, 8, 0}) {
                const int a = static_cast<int>((p >> shift) & 0xff), b = static_cast<int>((colour >> shift) & 0xff);
                near = near && std::abs(a - b) < 60;
            }
            count += near ? 1 : 0;
        }
    }
    DeleteImage(image);
    return count;
}

class OwnEventMaskGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(64, 64), 0); }
    void TearDown() override { ShutdownGraphics(); }
};

// Map 0's event 1 is called by the common event; its page takes the hero to map 1 and, there,
// fills the mask so that masked characters vanish, masks "this event" and masks event 2 by its
// number. Map 1's red event 1 is another event than the caller's and stays; its blue event 2 goes.
TEST_F(OwnEventMaskGame, ThisEventLeftBehindByATransferMasksNothingOnTheNewMap) {
    ResultWorld world = OneMapWorld(20, 15);
    EventPage caller;
    caller.commands = {Code(kCodeTransferCharacter, {-1, 5, 5, 1}), MaskEffect(kFillMaskWithOnes, 0, 0),
                       MaskEffect(kMaskCharacters, -1, -1), MaskEffect(kMaskCharacters, 2, 2)};
    world.maps[0].first.map.events = {EventWithPage(1, 1, 1, caller)};
    ResultWorld other = OneMapWorld(20, 15);
    other.maps[0].first.fileName = "MapData/Other.mps";
    other.maps[0].first.map.events = {ChipEvent(1, 2, 2, "CharaChip/red.png"),
                                      ChipEvent(2, 6, 2, "CharaChip/blue.png")};
    world.maps.push_back(other.maps[0]);
    const std::vector<EventCommand> commands = {
        Code(kCodeCallEvent, {1, 0}),
        Wait(5),
        Code(kCodeSystemOperation, {kSaveScreen}, 0, {kOwnMaskShot}),
    };
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "", world)));
    const fs::path chips = game.path() / "Data" / "CharaChip";
    fs::create_directories(chips);
    ASSERT_TRUE(picture_test::WriteTwoColourPng((chips / "red.png").string(), 96, 128, 0xFF0000, 0xFF0000));
    ASSERT_TRUE(picture_test::WriteTwoColourPng((chips / "blue.png").string(), 96, 128, 0x0000FF, 0x0000FF));
    const PlayerRun run = RunToTheEnd(game.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "") << run.standardError;
    EXPECT_GT(CountNear(game.path() / kOwnMaskShot, 0xFF0000), 100);
    EXPECT_EQ(CountNear(game.path() / kOwnMaskShot, 0x0000FF), 0);
}

}  // namespace
