// A frame writes each save once, at its end, whatever its commands look at: 60 single-variable
// writes into save 1, each followed by a command that looks at a file. A look that reaches the
// save (the file itself in any spelling, a folder on its way, a name beside it, a listing of its
// folder) finds it as it was before the frame, as every other look does; each wrote the save
// again. Each write is counted as the rename of its temporary file over the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tests/save/rename_counter.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace save_writes_per_frame {

namespace fs = std::filesystem;

constexpr int32_t kReadFileOrQuery = 0x500;
constexpr int32_t kListFolder = 0x700;
constexpr int32_t kSavedNumber = 2000005;  // normal variable 5 inside a save
constexpr int kPairs = 60;

struct LookCase {
    const char* name;
    int32_t operation;
    std::string argument;
};

TEST(SaveWritesPerFrame, NoLookWritesTheSaveBeforeTheFramesEnd) {
    const LookCase cases[] = {
        {"another file", kReadFileOrQuery, "<<GET_FILE_EXIST>>a.txt"},
        {"a listing of another folder", kListFolder, "Data"},
        {"the save, spelt otherwise", kReadFileOrQuery, "<<GET_FILE_EXIST>>SAVE\\savedata01.SAV"},
        {"a name beside the save", kReadFileOrQuery, "<<GET_FILE_EXIST>>Save/other.txt"},
        {"the save's folder", kReadFileOrQuery, "<<GET_DIRECTORY_EXIST>>save"},
        {"a listing of the save's folder", kListFolder, "Save"},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder game;
        std::vector<EventCommand> commands;
        for (int pair = 0; pair < kPairs; ++pair) {
            commands.push_back(SetVariable(1, pair));
            commands.push_back(WriteSaveData(NumberVariable(1), 1, kSavedNumber));
            commands.push_back(MakeCommand({kCodeStringOperation, StringVariable(2), c.operation, 0}, {c.argument}));
        }
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[2]")));
        fs::create_directories(game.path() / "Save");
        RenameCounter saves(game.path() / "Save");
        ASSERT_TRUE(saves.watching());
        RunToTheEnd(game.path(), PlayerOptions(), 0);
        saves.Read();
        ASSERT_FALSE(saves.overflowed());
        EXPECT_EQ(saves.Renamed("SaveData01.sav"), 1);
        // The save stands from the first write into it, empty until the frame's end.
        if (c.argument == "Save") EXPECT_EQ(ReadResult(game.path()), "SaveData01.sav");
    }
}

}  // namespace save_writes_per_frame
