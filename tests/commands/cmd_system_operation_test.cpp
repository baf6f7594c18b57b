/*
 * Drives the interpreter's system operation command and checks what it leaves on disk, in the
 * global core state and in the error log. A test usually hands an operation number and its text to
 * the fixture, which runs a two-command list for one frame; the second command's write shows that
 * the first one finished. Folder creation, screen saving and copying are judged by the files in a
 * temporary game folder, map settings by five parallel lists in the system state, and a restart by
 * the request it leaves. Taking the error log also empties it, so a test reads it after each group
 * of commands it wants to judge apart. The last test instead plays a whole game that restarts
 * itself once.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/restarted_result.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMapSetting = 20;

class SystemOperationTest : public InterpreterTest {
protected:
    // Runs the operation and one variable operation after it, which must run in the same frame.
    void Run(int operation, const std::string& text) {
        // The list sets variable 90 to 1 right after the operation. Variable 90 is cleared before
        // the frame, so reading 1 afterwards proves that the operation neither stopped the list
        // nor asked for a wait. An operation that ends the list, such as a restart, can't go
        // through this helper.
        EventInterpreter context;
        Start(context, {Cmd(kCodeSystemOperation, {operation}, 0, {text}), Op(Var(90), 1, 0, 0, 0)});
        Set(90, 0);
        Frame(context);
        EXPECT_EQ(Get(90), 1) << operation << " " << text << ": the command finishes";
    }

    // How often the report of a path outside the game folder is in `log`.
    size_t OutsideReports(const std::string& log) {
        // The search text goes through the same translation as the logged message, so the count
        // doesn't depend on the language in use.
        const std::string message =
            TranslateMessageUtf8(L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
        size_t count = 0;
        // Stepping on by one character after a hit is enough to find the next report, and npos
        // ends the loop at once for an empty log.
        for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1)) ++count;
        return count;
    }

    // Entries of the folder that holds the game folder, to see nothing lands beside it.
    // Entries beside the game folder that carry its unique name: other programs' files there
    // come and go while the tests run.
    std::vector<std::string> OutsideEntries() {
        // The game folder itself starts with this name too, so it is in the list both before and
        // after. Only a change between two calls means something.
        const std::string own = folder.path().filename().string();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path().parent_path())) {
            std::string entryName = entry.path().filename().string();
            if (entryName.starts_with(own)) names.push_back(entryName);
        }
        // A directory iterator gives entries in no fixed order, so two listings can be compared
        // only once they are sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The backslash in the text works as a folder separator here. With variable 1 at 5, an expanded
// code would have made "Made/5", which is why that name is checked as well.
TEST_F(SystemOperationTest, CreateFolderTakesThePathAsWritten) {
    Run(kCreateFolder, "Made");
    EXPECT_TRUE(fs::is_directory(folder.file("Made")));
    // No code is expanded: "\v[1]" names a folder inside "Made".
    Set(1, 5);
    Run(kCreateFolder, "Made\\v[1]");
    EXPECT_TRUE(fs::is_directory(folder.file("Made/v[1]")));
    EXPECT_FALSE(fs::exists(folder.file("Made/5")));
    // Existing folders, missing parents and names taken by files change nothing, silently.
    WriteFileText(folder.file("file"), "x");
    Run(kCreateFolder, "Made");
    Run(kCreateFolder, "No/Parent");
    Run(kCreateFolder, "file");
    Run(kCreateFolder, "");
    EXPECT_FALSE(fs::exists(folder.file("No")));
    EXPECT_EQ(ReadFileText(folder.file("file")), "x");
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(SystemOperationTest, PathsOutsideTheGameFolderAreRefused) {
    // The name begins with the game folder's own name, so a file or folder wrongly made next to
    // the game folder would show up in OutsideEntries.
    const std::string name = folder.path().filename().string() + "_outside";
    WriteFileText(folder.file("in.txt"), "inside");
    const std::vector<std::string> before = OutsideEntries();
    // The list mixes parent steps with both kinds of slash, a path that enters a folder before
    // climbing out, absolute and network forms, and names with a colon, a leading "./" or a
    // percent sign. All of them must give the same report.
    const std::vector<std::string> paths = {
        "../" + name, "..\\" + name, "sub/../../" + name, "/tmp/" + name, "\\\\server\\" + name, "C:" + name,
        "a:b",        "..",          "./" + name,         name + "%"};
    for (const std::string& path : paths) {
        Run(kCreateFolder, path);
        Run(kSaveScreen, path + ".jpg");
        // The copy is tried with the bad path as destination and then as source, since each side
        // has to be checked. The source "in.txt" exists, so the first copy can't fail merely for
        // lack of a file.
        Run(kCopyFile, "in.txt>>" + path);
        Run(kCopyFile, path + ">>copied.txt");
        const std::string log = TakeErrorLog();
        // One report is due from each of the four commands: the folder, the screen and the two
        // copies. A count of 3 would mean that one of them let the path through or failed
        // silently.
        EXPECT_EQ(OutsideReports(log), 4u) << path << "\n" << log;
    }
    EXPECT_EQ(OutsideEntries(), before);
    EXPECT_FALSE(fs::exists(folder.file("copied.txt")));
    ShutdownGraphics();
}

// Names that are devices elsewhere are plain names inside the game folder here.
TEST_F(SystemOperationTest, DeviceNamesArePlainNames) {
    Run(kCreateFolder, "CON");
    EXPECT_TRUE(fs::is_directory(folder.file("CON")));
    WriteFileText(folder.file("a.txt"), "a");
    // The copy must make a real file called "NUL" with the source's content, where a device of
    // that name would swallow the data.
    Run(kCopyFile, "a.txt>>NUL");
    EXPECT_EQ(ReadFileText(folder.file("NUL")), "a");
    EXPECT_EQ(TakeErrorLog(), "");
}

// Draws a known picture, saves it over an older file, loads it again and compares the two pixel by
// pixel. JPEG loses detail, so the comparison uses error limits per 8x8 block instead of equality.
TEST_F(SystemOperationTest, ScreenIsSavedAsJpegOfTheFrame) {
    g_ScreenWidth = 64;
    g_ScreenHeight = 48;
    ASSERT_EQ(StartGraphics(g_ScreenWidth, g_ScreenHeight), 0);
    SetDrawTarget(GetBackScreen());
    // Flat areas on and off the 8x8 block lines, with hard coloured edges between them.
    ClearDrawTarget(0x102030);
    DrawBox(8, 8, 24, 24, 0xFF0000, true);
    DrawBox(30, 5, 50, 19, 0xF0F0F0, true);
    DrawLine(0, 47, 63, 0, 0x00FF80, 2);
    DrawOval(44, 34, 10, 8, 0x3366CC, true);
    // The pixels and the handle count are taken before saving, so that later checks can show that
    // the save neither changed the frame nor kept an image of its own.
    const std::vector<uint32_t> frame = GetImagePixels(GetBackScreen());
    const int handles = CountImageHandles();

    Set(1, 12);
    fs::create_directory(folder.file("Shots"));
    // The target already exists with other content, so the signature check below also proves that
    // the save replaces a file.
    WriteFileText(folder.file("Shots/frame12.jpg"), "an older file");
    // Unlike folder creation, this text is expanded. The command gets Shots\\frame\v[1].jpg, where
    // the doubled backslash becomes the folder separator and \v[1] becomes 12, giving
    // Shots/frame12.jpg.
    Run(kSaveScreen, "Shots\\\\frame\\v[1].jpg");
    const std::string saved = folder.file("Shots/frame12.jpg");
    // A JPEG file starts with the bytes FF D8 FF, so this tells the new file from the older text.
    EXPECT_EQ(ReadFileText(saved).substr(0, 3), "\xFF\xD8\xFF");
    const int image = LoadImageFile(saved);
    ASSERT_NE(image, -1);
    int width = 0, height = 0;
    GetImageSize(image, width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    const std::vector<uint32_t> pixels = GetImagePixels(image);
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); };
    // Blocks of one colour come back within the rounding of quality 95; the edges within bounds
    // that quality 90 already breaks.
    int flatBlocks = 0, flatWorst = 0, edgeWorst = 0;
    double sum = 0;
    // The 64x48 picture divides into 8 by 6 whole blocks, 48 in all, so the inner loops never run
    // past an edge. Another screen size would have to stay a multiple of 8 both ways.
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            bool flat = true;
            int worst = 0;
            for (int y = by; y < by + 8; ++y) {
                for (int x = bx; x < bx + 8; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    // A block counts as flat only if each of its pixels equals its top left one in
                    // the drawn frame. The loaded picture has no say in this, because its rounding
                    // would spoil the test.
                    flat = flat && frame[i] == frame[static_cast<size_t>(by) * width + bx];
                    for (int shift : {0, 8, 16}) {
                        const int error = std::abs(channel(pixels[i], shift) - channel(frame[i], shift));
                        worst = std::max(worst, error);
                        sum += error;
                    }
                }
            }
            // The worst error of flat blocks goes in here too, which does no harm, as their own
            // limit of 3 is far below the 32 allowed here.
            edgeWorst = std::max(edgeWorst, worst);
            if (!flat) continue;
            ++flatBlocks;
            flatWorst = std::max(flatWorst, worst);
        }
    }
    // Without a minimum number of flat blocks, the strict limit on them could pass with nothing
    // measured.
    EXPECT_GE(flatBlocks, 20);
    EXPECT_LE(flatWorst, 3);
    EXPECT_LE(edgeWorst, 32);
    // The sum runs over three channels of 64 * 48 = 3072 pixels, so it is divided by 9216 to give
    // the mean error per channel.
    EXPECT_LE(sum / (3.0 * frame.size()), 2.0);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), frame) << "saving leaves the frame alone";
    EXPECT_EQ(CountImageHandles(), handles + 1) << "only the loaded file's image is added";

    // Unwritable targets fail silently and leave what is there, and no temporary file.
    fs::create_directory(folder.file("taken.jpg"));
    Run(kSaveScreen, "taken.jpg");
    Run(kSaveScreen, "NoFolder/x.jpg");
    Run(kSaveScreen, "");
    EXPECT_TRUE(fs::is_directory(folder.file("taken.jpg")));
    EXPECT_TRUE(fs::is_empty(folder.file("taken.jpg")));
    EXPECT_FALSE(fs::exists(folder.file("NoFolder")));
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        files.push_back(fs::relative(entry.path(), folder.path()).generic_string());
    std::sort(files.begin(), files.end());
    // The complete listing is compared, so a leftover temporary file under whatever name would be
    // noticed. Upper case sorts before lower case, which puts "Shots" ahead of "taken.jpg".
    EXPECT_EQ(files, (std::vector<std::string>{"Shots", "Shots/frame12.jpg", "taken.jpg"}));
    EXPECT_EQ(TakeErrorLog(), "");
    ShutdownGraphics();
}

TEST_F(SystemOperationTest, CopyFile) {
    WriteFileText(folder.file("a.txt"), "new");
    WriteFileText(folder.file("b.txt"), "old");
    Run(kCopyFile, "a.txt>>b.txt");
    EXPECT_EQ(ReadFileText(folder.file("b.txt")), "new");
    // Variable codes are expanded; backslashes separate folders.
    Set(1, 3);
    fs::create_directory(folder.file("Dir"));
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once. The copy has to carry such bytes unchanged.
    WriteFileText(folder.file("Dir/src3.dat"), std::string("\0\1\2", 3));
    Run(kCopyFile, "Dir\\\\src\\v[1].dat>>Dir\\\\dst.dat");
    EXPECT_EQ(ReadFileText(folder.file("Dir/dst.dat")), std::string("\0\1\2", 3));
    // A failing copy keeps the destination as it was and leaves nothing behind.
    Run(kCopyFile, "missing.txt>>b.txt");
    Run(kCopyFile, "Dir>>b.txt");
    Run(kCopyFile, "a.txt>>NoFolder/b.txt");
    Run(kCopyFile, "a.txt>>Dir");
    EXPECT_EQ(ReadFileText(folder.file("b.txt")), "new");
    EXPECT_TRUE(fs::is_directory(folder.file("Dir")));
    EXPECT_FALSE(fs::exists(folder.file("NoFolder")));
    size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().string().find(".copying"), std::string::npos) << entry.path();
        ++entries;
    }
    // The five entries are a.txt, b.txt, Dir, Dir/src3.dat and Dir/dst.dat.
    EXPECT_EQ(entries, 5u);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(SystemOperationTest, CopyTextWithoutSeparatorIsReported) {
    WriteFileText(folder.file("a.txt"), "a");
    // A single ">" doesn't separate the two names. The command can't tell source from destination,
    // so it copies nothing and reports the text.
    Run(kCopyFile, "a.txt>b.txt");
    EXPECT_FALSE(fs::exists(folder.file("b.txt")));
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find("[Copy Error] Not found \">>\""), std::string::npos) << log;
    EXPECT_NE(log.find(TranslateMessageUtf8(L"処理地点:【")), std::string::npos) << log;
}

class MapSettingTest : public SystemOperationTest {
protected:
    // One map setting gathered from the five parallel lists, so that a test can compare it as a
    // whole.
    struct Entry {
        std::string name;
        int32_t x, y, frames, step;
        bool operator==(const Entry&) const = default;
    };
    // The reference stays good when a test assigns a new Game_SystemState, because the assignment
    // changes the object in place.
    const Game_SystemState& s = g_CoreState.systemState;

    // Uses at(), so a list that is too short throws and fails the test instead of reading past its
    // end.
    Entry At(size_t i) {
        return {s.chipImageNames.at(i), s.chipOffsetX.at(i), s.chipOffsetY.at(i), s.chipFrameCounts.at(i),
                s.chipFrameWaits.at(i)};
    }
    // The lists belong together by index, so they must have the same length after a command.
    void ExpectLength(size_t n) {
        EXPECT_EQ(s.chipImageNames.size(), n);
        EXPECT_EQ(s.chipOffsetX.size(), n);
        EXPECT_EQ(s.chipOffsetY.size(), n);
        EXPECT_EQ(s.chipFrameCounts.size(), n);
        EXPECT_EQ(s.chipFrameWaits.size(), n);
    }
};

TEST_F(MapSettingTest, EntriesAreSplitIntoTheirFields) {
    struct Case {
        std::string text;
        size_t index;
        Entry entry;
    };
    // An entry is stored one place after its written number, so 3 lands at index 4 and the lists
    // get length 5. With "=>5" alone, both offsets take the 5 as well. Text that is no number
    // gives 0, while frames and step are at least 1, so "/-2,0" is stored as 1 and 1. Values after
    // the fifth are ignored.
    const std::vector<Case> cases = {
        {"Water.png=>3,16,8/4,10", 4, {"Water.png", 16, 8, 4, 10}},
        {"Water.png=>3,16,8", 4, {"Water.png", 16, 8, 1, 1}},
        {"Water.png=>5", 6, {"Water.png", 5, 5, 1, 1}},
        {"Fall.png=>1, -3 ,x/-2,0", 2, {"Fall.png", -3, 0, 1, 1}},
        {"Name=>2,1,2/3,4,99", 3, {"Name", 1, 2, 3, 4}},
        {"=>1,2,3/4", 2, {"", 2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        // Each case starts from empty lists, since ExpectLength relies on the lists having grown
        // only as far as this entry.
        g_CoreState.systemState = Game_SystemState();
        g_CoreState.runtime.tileChangedFlag = 0;
        Run(kMapSetting, c.text);
        ExpectLength(c.index + 1);
        EXPECT_EQ(At(c.index), c.entry) << c.text;
        EXPECT_EQ(At(0), (Entry{"", 0, 0, 0, 0})) << c.text;
        EXPECT_EQ(g_CoreState.runtime.tileChangedFlag, 1) << c.text;
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(MapSettingTest, ListsGrowTogetherAndReset) {
    Set(1, 9);
    // Codes are expanded on both sides of the arrow. With variable 1 at 9 the text becomes
    // "Big9.png=>9,1,2/3,4", stored at index 10 in lists of length 11.
    Run(kMapSetting, "Big\\v[1].png=>\\v[1],1,2/3,4");
    ExpectLength(11);
    EXPECT_EQ(At(10), (Entry{"Big9.png", 1, 2, 3, 4}));
    // A lower number fills its place in the existing lists. They must not shrink to it, or the
    // entry at 10 would be lost.
    Run(kMapSetting, "Small.png=>2,5,6/7,8");
    ExpectLength(11);
    EXPECT_EQ(At(3), (Entry{"Small.png", 5, 6, 7, 8}));
    EXPECT_EQ(At(10).name, "Big9.png");
    // A shorter list, as an older save may hold, is lengthened with the others.
    g_CoreState.systemState.chipFrameWaits.resize(2);
    Run(kMapSetting, "Mid.png=>5,1,1/1,6");
    EXPECT_EQ(At(6), (Entry{"Mid.png", 1, 1, 1, 6}));
    EXPECT_EQ(g_CoreState.systemState.chipFrameWaits.size(), 11u);

    g_CoreState.runtime.tileChangedFlag = 0;
    g_CoreState.systemState.chipPieceSizes = {7};
    Run(kMapSetting, "RESET");
    ExpectLength(0);
    EXPECT_EQ(g_CoreState.systemState.chipPieceSizes, std::vector<int32_t>{7}) << "only the command's five lists";
    EXPECT_EQ(g_CoreState.runtime.tileChangedFlag, 0);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(MapSettingTest, EntriesThatStoreNothing) {
    // These texts contain the arrow but give no usable number: zero, negative, empty, not a
    // number, far too large, or split by a second arrow. They are dropped without a report and
    // leave the changed flag at 0.
    for (const std::string text : {"W.png=>0,1,1/1,1", "W.png=>-4,1,1/1,1", "W.png=>", "W.png=>x,1",
                                   "W.png=>2000000000,1,1/1,1", "W.png=>99999999999", "a=>b.png=>2,1,1/1,1"}) {
        Run(kMapSetting, text);
        ExpectLength(0);
        EXPECT_EQ(g_CoreState.runtime.tileChangedFlag, 0) << text;
    }
    EXPECT_EQ(TakeErrorLog(), "");
    // Lower case is not "RESET": it lacks the arrow and is reported.
    g_CoreState.systemState.chipImageNames = {"", "keep"};
    for (const std::string text : {"reset", "W.png=3,1", ""}) {
        Run(kMapSetting, text);
        const std::string log = TakeErrorLog();
        EXPECT_NE(log.find("[MapSetting Error] Not found \"=>\""), std::string::npos) << text << log;
    }
    EXPECT_EQ(g_CoreState.systemState.chipImageNames, (std::vector<std::string>{"", "keep"}));
    EXPECT_EQ(g_CoreState.runtime.tileChangedFlag, 0);
}

// Restart is carried out by the game after the command: the list stops and the request stands.
TEST_F(SystemOperationTest, RestartStopsTheListAndRequestsIt) {
    // Built by hand because the shared helper expects the second command to run, while a restart
    // must keep it from running.
    EventInterpreter context;
    Start(context, {Cmd(kCodeSystemOperation, {14}, 0, {""}), Op(Var(90), 1, 0, 0, 0)});
    Set(90, 0);
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_CoreState.runtime.request.end, ProgramEndRequest::Restart);
    EXPECT_EQ(Get(90), 0);
}

TEST_F(SystemOperationTest, OtherOperationsDoNothing) {
    // The values lie around the working numbers 14 and 20, with a negative and a large one added.
    // If one were taken for a restart, the helper's own check would fail, as the list would stop.
    for (int operation : {0, 13, 15, 19, 21, -14, 1000}) {
        Run(operation, "Made=>1,1,1/1,1>>x");
        EXPECT_TRUE(g_CoreState.systemState.chipImageNames.empty());
    }
    EXPECT_FALSE(fs::exists(folder.file("Made=>1,1,1")));
    EXPECT_EQ(TakeErrorLog(), "");
}

}  // namespace

// A whole game: the first run restarts the program, whose second run on the same game and
// arguments finds the first run's file and writes the result. The data folder is found only
// through the arguments, which the second run must get whole, a blank in a name too.
TEST(SystemOperationGame, RestartRunsTheGameAgain) {
    for (const char* dataFolder : {"Other", "My Data"}) {
        SCOPED_TRACE(dataFolder);
        TempFolder game;
        const int32_t firstRun = 3000001;  // string variable 1 equals the text
        // On the first run the file is missing, so string 1 is "<NoFile>" and "<NoFile>+" is
        // written; the condition holds and the game restarts. The second run reads "<NoFile>+",
        // writes "<NoFile>++" and no longer meets the condition, so it goes on to give string 2 as
        // the result.
        GameDescription description =
            ResultGame({ReadFileIntoString(1, "runs.txt"), SetStringVariable(2, "\\s[1]+"),
                        WriteStringToFile(2, "runs.txt"), Cmd(kCodeStringCondition, {1, firstRun}, 0, {"<NoFile>"}),
                        Cmd(kCodeCase, {1}, 0), Cmd(kCodeSystemOperation, {14}, 1), Cmd(kCodeBranchEnd, {}, 0)},
                       "\\s[2]");
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        // The folder is renamed after the game is written, so a second run that lost its arguments
        // would look for "Data" and not find it.
        fs::rename(game.path() / "Data", game.path() / dataFolder);
        PlayerOptions options;
        options.tokens = {"-f", dataFolder};
        RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(RestartedResult(game.path()), "<NoFile>++");
        EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("Start=0"), std::string::npos);
    }
}
