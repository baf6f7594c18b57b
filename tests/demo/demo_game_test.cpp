// The bundled demo as make-demo writes it, plain and packed: both start and end cleanly in the
// real player, every sound its database names is a WAV file it ships, its common event is called
// by one of its map events, and every text it shows is in Japanese and English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/map_file.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DemoRun : public testing::TestWithParam<bool> {};

TEST_P(DemoRun, StartsAndClosesCleanly) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), GetParam()));
    if (GetParam()) {
        for (const auto& entry : fs::directory_iterator(demo.path() / "Data")) {
            EXPECT_EQ(entry.path().extension(), ".zant") << entry.path() << ": the packed demo holds only archives";
        }
    }
    PlayerOptions options;
    // Closed like a player closing the window, once the start-up has loaded everything.
    options.closeWhen = CloseAfterTheStart(demo.path());
    RunToTheEnd(demo.path(), options, 0);
    EXPECT_FALSE(fs::exists(demo.path() / "Game_ErrorLog.txt")) << ReadFileText(demo.path() / "Game_ErrorLog.txt");
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoRun, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Plain"; });

// Whether `list` calls common event `index` (code 210 with the common-event numbering).
bool CallsCommonEvent(const std::vector<EventCommand>& list, int index) {
    for (const EventCommand& command : list) {
        if (command.args.size() >= 2 && command.args[0] == 210 && command.args[1] == 500000 + index) return true;
    }
    return false;
}

// The demo's data as the player's start reads them: its basic information and databases.
class DemoContents : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeDemoGame(demo_.path(), false));
        g_DataFolderName = demo_.path().string() + "/Data/";
        g_DataPath = g_DataFolderName;
        ASSERT_EQ(LoadGameDat(g_DataPath + "BasicData/Game.dat", false), 1);
        ASSERT_EQ(LoadDatabases(false), kLoadRead);
    }
    void TearDown() override {
        g_DataFolderName = savedFolder_;
        g_DataPath = savedPath_;
        g_GameInfo.SetDefaults();
    }
    // The command lists of every map event page and every common event.
    std::vector<std::vector<EventCommand>> CommandLists() const {
        std::vector<std::vector<EventCommand>> lists;
        for (int row = 0; row < g_DataState.systemDatabase.CountRows(0); ++row) {
            MapData map;
            EXPECT_TRUE(map.Load(g_DataState.systemDatabase.ReadString(0, row, 0)));
            for (const MapEventDef& event : map.events)
                for (const EventPage& page : event.pages) lists.push_back(page.commands);
        }
        std::vector<CommonEvent> events = MakeCommonEventList();
        EXPECT_EQ(LoadCommonEventFile(events, "BasicData/CommonEvent.dat"), 1);
        for (const CommonEvent& event : events) lists.push_back(event.commands);
        return lists;
    }
    TempFolder demo_;
    const std::string savedFolder_ = g_DataFolderName, savedPath_ = g_DataPath;
};

TEST_F(DemoContents, SoundsAreShippedAndTheCommonEventIsCalled) {
    constexpr int kSeType = 3;
    int named = 0;
    for (int row = 0; row < g_DataState.systemDatabase.CountRows(kSeType); ++row) {
        const std::string file = g_DataState.systemDatabase.ReadString(kSeType, row, 0);
        if (file.empty()) continue;  // the spare rows the loader adds for sounds played by name
        ++named;
        const std::string bytes = ReadFileText(g_DataPath + file);
        ASSERT_GT(bytes.size(), 44u) << file;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << file;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << file;
    }

    EXPECT_GE(named, 3);

    std::vector<CommonEvent> events = MakeCommonEventList();
    ASSERT_EQ(LoadCommonEventFile(events, "BasicData/CommonEvent.dat"), 1);
    bool called = false;
    for (int row = 0; row < g_DataState.systemDatabase.CountRows(0); ++row) {
        MapData map;
        ASSERT_TRUE(map.Load(g_DataState.systemDatabase.ReadString(0, row, 0)));
        for (const MapEventDef& event : map.events)
            for (const EventPage& page : event.pages) called = called || CallsCommonEvent(page.commands, 0);
    }
    EXPECT_FALSE(events.empty());
    EXPECT_FALSE(events[0].commands.empty());
    EXPECT_TRUE(called) << "no map event calls the demo's common event";
}

// Messages, choices, debug texts and string pictures each hold a Japanese text (kana or kanji)
// and an English one (a word of three letters, text codes aside).
TEST_F(DemoContents, EveryTextAPlayerReadsIsInJapaneseAndEnglish) {
    constexpr int32_t kMessage = 101, kChoices = 102, kDebugText = 106, kPicture = 150;
    constexpr int32_t kShowString = 2 << 4;  // show (operation 0) of a string picture (kind 2)
    const std::regex codes(R"(\\[A-Za-z]+|<[A-Z]+>)"), word("[A-Za-z]{3}");
    auto japanese = [](const std::string& text) {
        // UTF-8 lead bytes of U+3000-U+9FFF: punctuation, kana and kanji, not arrows or symbols.
        return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0xE3 && uint8_t(c) <= 0xE9; });
    };
    int texts = 0;
    for (const std::vector<EventCommand>& list : CommandLists()) {
        for (const EventCommand& command : list) {
            const int32_t code = command.args.size() > 0 ? command.args[0] : 0;
            const bool shown = code == kMessage || code == kChoices || code == kDebugText ||
                               (code == kPicture && command.args.size() > 1 && (command.args[1] & 0xFF) == kShowString);
            if (!shown || command.texts.size() == 0) continue;
            // A choice has a text for each row.
            const size_t count = code == kChoices ? command.texts.size() : 1;
            for (size_t i = 0; i < count; ++i) {
                const std::string text(command.texts[i]);
                ++texts;
                EXPECT_TRUE(japanese(text)) << text;
                EXPECT_TRUE(std::regex_search(std::regex_replace(text, codes, ""), word)) << text;
            }
        }
    }
    EXPECT_GT(texts, 30);
}

// The number after `tag` in the bytes (a comment of the Ogg), -1 when it is not there.
int64_t TagValue(const std::string& bytes, const std::string& tag) {
    const size_t at = bytes.find(tag);
    return at == std::string::npos ? -1 : std::atoll(bytes.c_str() + at + tag.size());
}

// The village tune's loop ends where its samples end, not after them: the last Ogg page's
// granule position (the count of samples the file holds) reaches the tags' loop end.
TEST_F(DemoContents, TheVillageTuneHoldsEverySampleItsLoopTagsName) {
    const std::string ogg = ReadFileText(demo_.path() / "Data/BGM/village.ogg");
    const size_t lastPage = ogg.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    ASSERT_GT(ogg.size(), lastPage + 14);
    int64_t samples = 0;
    for (int i = 7; i >= 0; --i)
        samples = samples << 8 | static_cast<uint8_t>(ogg[lastPage + 6 + static_cast<size_t>(i)]);
    const int64_t start = TagValue(ogg, "LOOPSTART="), length = TagValue(ogg, "LOOPLENGTH=");
    ASSERT_GT(start, 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(samples, start + length);
}

}  // namespace
