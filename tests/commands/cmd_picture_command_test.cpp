/*
 * Runs picture commands through an interpreter for one frame and compares what lands in the global
 * picture list with the integers the command held. Most commands carry a delay, so a show, move or
 * erase stays in its picture's queue, where its raw arguments can be read without loading an
 * image. Each interpreter is thrown away after its run, so successive runs in a test meet only
 * through globals such as the picture list, the variables, the watch list and the debug text. The
 * fixture resets the picture and debug globals before a test and puts the language back
 * afterwards.
 */
#include "core/debug_text.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/picture_watch.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

// These bits join fields placed lower in the options integer: the operation at bit 0 (0 show, 1
// move, 2 erase, 3 delay reset), the show form at bit 4, blend at 8, anchor at 12, relative at 16
// and zoom form at 20.
constexpr int32_t kRange = 1 << 24;
constexpr int32_t kFollowScroll = 1 << 25;
constexpr int32_t kCorners = 1 << 26;
constexpr int32_t kSecondOption = 1 << 27;

// A picture command with `count` integers: int i holds 100 + i unless given.
EventCommand Picture(int32_t options, int32_t first, size_t count = 26,
                     std::initializer_list<std::pair<size_t, int32_t>> set = {},
                     std::vector<std::string> texts = {"pic.png"}) {
    // Filling by index makes each expected number name its source: 108 in a queue came from int 8,
    // so swapped arguments show up at once. The count must be at least 3, because the first three
    // integers are written without a check.
    EventCommand command;
    command.args.resize(count);
    for (size_t i = 0; i < count; ++i) command.args[i] = static_cast<int32_t>(100 + i);
    command.args[0] = kCodePicture;
    command.args[1] = options;
    command.args[2] = first;
    for (const auto& [i, v] : set) {
        // Overrides beyond the command's length are dropped, so a short command stays short. They
        // come last and win over the filler values.
        if (i < count) command.args[i] = v;
    }
    command.texts = std::move(texts);
    return command;
}

class PictureCommandTest : public InterpreterTest {
protected:
    int savedLanguage = 1;

    void SetUp() override {
        InterpreterTest::SetUp();
        // An empty list matters because queues grow: operations left from another test would shift
        // the indexes checked here.
        g_ScreenState.pictureList = Game_PictureList();
        g_PictureWatchList.clear();
        g_DebugText.clear();
        g_DebugWindowOpen = 0;
        savedLanguage = g_UiLanguage;
    }
    void TearDown() override {
        g_PictureWatchList.clear();
        g_DebugWindowOpen = 0;
        g_UiLanguage = savedLanguage;
        InterpreterTest::TearDown();
    }

    void Run(std::vector<EventCommand> list, int eventId = -1) {
        EventInterpreter context;
        Start(context, std::move(list));
        // The event id must be in place before the frame runs, as moves record it in the picture
        // and the watch log prints it.
        context.eventId = eventId;
        Frame(context);
    }

    std::vector<int> Numbers() {
        std::vector<int> numbers;
        // Numbers come out in list order, so comparisons with an ascending vector also check the
        // order of the list.
        for (const Game_Picture& p : g_ScreenState.pictureList.pictures) numbers.push_back(p.number);
        return numbers;
    }

    Game_Picture& Shown(int number) {
        // A negative position would become a huge size_t, and at() would then throw rather than
        // read outside the list. The reference points into the list, so fetch it again after a
        // command that may add pictures.
        size_t i = static_cast<size_t>(FindPicturePosition(number));
        return g_ScreenState.pictureList.pictures.at(i);
    }
};

// A queued show holds its arguments as the show form reads them: delay, kind, columns, rows, x, y,
// pattern, opacity, flags, time, zoom X, zoom Y, angle, anchor, colour, relative.
std::vector<int> Queued(int flags, int anchor, int relative, int zoomX = 110, int zoomY = 110, int kind = 0) {
    // Literals such as 104 are int 4 of the command. The parameters cover the entries that come
    // from option bits or that a zoom form replaces.
    return {114, kind, 104, 105, 108, 109, 106, 107, flags, 103, zoomX, zoomY, 111, anchor, 113, relative};
}

TEST_F(PictureCommandTest, ShowPassesEveryArgumentInItsPlace) {
    // Int 14 (the delay) is 114, so every show waits in its picture's queue with its arguments.
    Run({Picture(0x3 << 8 | 0x2 << 12 | 0x1 << 16, 5)});
    // The assertions stop the test here if the show was not queued, since the lines below index
    // the queue directly.
    ASSERT_EQ(Numbers(), std::vector<int>{5});
    ASSERT_EQ(Shown(5).delayedOperations.size(), 1u);
    EXPECT_EQ(Shown(5).delayedOperations[0], Queued(3, 2, 1));
    EXPECT_EQ(Shown(5).delayedTexts[0], std::vector<std::string>{"pic.png"});
}

TEST_F(PictureCommandTest, ShowFlagsAddMapFixingOrTheTileFlag) {
    Run({Picture(kFollowScroll | 0x4 << 8, 1, 26), Picture(kSecondOption | kFollowScroll, 2, 26),
         Picture(kSecondOption, 3, 26)});
    // Blend 4 plus 256 for map fixing gives 260. In the next two cases 512 stands alone, so the
    // tile flag displaces map fixing when both bits are set.
    EXPECT_EQ(Shown(1).delayedOperations[0][8], 260);
    EXPECT_EQ(Shown(2).delayedOperations[0][8], 512);
    EXPECT_EQ(Shown(3).delayedOperations[0][8], 512);
}

TEST_F(PictureCommandTest, ZoomFormsAndShortCommandsUseTheirDefaults) {
    struct Case {
        // Form 0 uses int 10 for both axes, 1 and 2 fix one axis at 100, 3 takes Y from int 19,
        // and 4 keeps the current zoom. The unknown form 9 falls back to 100 for both.
        int form, zoomX, zoomY;
    } cases[] = {{0, 110, 110}, {1, 100, 110}, {2, 110, 100}, {3, 110, 119}, {4, kKeepPictureValue, kKeepPictureValue},
                 {9, 100, 100}};
    for (const Case& c : cases) {
        // Without a fresh list, picture 1 would still hold the previous case's show at index 0 and
        // that one would be compared.
        g_ScreenState.pictureList = Game_PictureList();
        Run({Picture(c.form << 20, 1)});
        EXPECT_EQ(Shown(1).delayedOperations.at(0), Queued(0, 0, 0, c.zoomX, c.zoomY)) << c.form;
    }
    // Without ints 13 and 14: colour 100 % each, no delay: the show runs at once (and, with no
    // such file, erases the picture).
    g_ScreenState.pictureList = Game_PictureList();
    Run({Picture(0, 1, 13)});
    EXPECT_TRUE(Shown(1).delayedOperations.empty());
    EXPECT_EQ(Shown(1).erased, 1);
}

TEST_F(PictureCommandTest, ColourFromVariablesIsClampedPerChannel) {
    Set(1, 250);
    Set(2, -5);
    Set(3, 100);
    // Int 13 here makes the colour come from the variables named by ints 16 to 18. Their values
    // 250, -5 and 100 are limited to 0..200 and packed as 200, 0 and 100.
    Run({Picture(0, 1, 26, {{13, 1 << 25}, {16, Var(1)}, {17, Var(2)}, {18, Var(3)}})});
    EXPECT_EQ(Shown(1).delayedOperations[0][14], 200 * 65536 + 0 * 256 + 100);
}

TEST_F(PictureCommandTest, RangeRunsInEitherOrderAndNeedsItsEndArgument) {
    // The range starts at 20 and ends at int 15, which is 10: eleven pictures, with the lowest
    // first in the list.
    Run({Picture(kRange, 20, 26, {{15, 10}})});
    EXPECT_EQ(Numbers().size(), 11u);
    EXPECT_EQ(Numbers().front(), 10);
    // With 15 integers the range end is absent: one picture.
    g_ScreenState.pictureList = Game_PictureList();
    Run({Picture(kRange, 30, 15)});
    EXPECT_EQ(Numbers(), std::vector<int>{30});
}

TEST_F(PictureCommandTest, FourCornerShowKeepsZoomAndAngle) {
    // The first corner comes from ints 8 and 9 and the other three from ints 20 to 25. Zoom and
    // angle are queued as "keep" although ints 10 and 11 hold values.
    Run({Picture(kCorners, 4)});
    EXPECT_EQ(Shown(4).delayedOperations[0], (std::vector<int>{114,
                                                               5,
                                                               104,
                                                               105,
                                                               108,
                                                               109,
                                                               120,
                                                               121,
                                                               122,
                                                               123,
                                                               124,
                                                               125,
                                                               106,
                                                               107,
                                                               0,
                                                               103,
                                                               kKeepPictureValue,
                                                               kKeepPictureValue,
                                                               kKeepPictureValue,
                                                               0,
                                                               113,
                                                               0}));
}

TEST_F(PictureCommandTest, ShowFormsChooseNameTextAndSourceKind) {
    // The line break tells the forms apart: form 1 turns it into a backslash and an n, while form
    // 4 passes it through unchanged. Int 12 names the string variable for both.
    g_InterpreterState.variables.SetString(3000002, nullptr, "a\nb.png");
    Run({Picture(1 << 4, 1, 26, {{12, 3000002}}), Picture(4 << 4, 2, 26, {{12, 3000002}}), Picture(3 << 4, 3),
         Picture(2 << 4, 4, 26, {}, {"Hi \\v[1]"}), Picture(5 << 4, 5)});
    EXPECT_EQ(Shown(1).delayedTexts[0][0], "a\\nb.png");
    EXPECT_EQ(Shown(1).delayedOperations[0][1], 0);
    EXPECT_EQ(Shown(2).delayedTexts[0][0], "a\nb.png");
    EXPECT_EQ(Shown(2).delayedOperations[0][1], 4);  // forms 3 and 4 make sized pictures
    EXPECT_EQ(Shown(3).delayedTexts[0][0], "pic.png");
    EXPECT_EQ(Shown(3).delayedOperations[0][1], 4);
    // Form 2 queues a string picture (code 1) of the text with its codes expanded; unknown
    // forms show nothing.
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Shown(4).delayedOperations[0].size(), 14u);
    EXPECT_EQ(Shown(4).delayedOperations[0][1], 1);
    const std::string text = Shown(4).delayedTexts[0][0];
    // Variable 1 is not set in this test, so only the fixed prefix and the disappearance of the
    // code are checked, not the number put in its place.
    EXPECT_EQ(text.rfind("Hi ", 0), 0u) << text;
    EXPECT_EQ(text.find("\\v"), std::string::npos) << text;
}

TEST_F(PictureCommandTest, MoveTouchesOnlyShownPicturesInTheRange) {
    Run({Picture(0, 2), Picture(0, 4), Picture(0, 9)});
    // The range is 1 to 5, yet a move creates nothing: 1, 3 and 5 stay absent and 9 lies outside.
    // The scroll bit must not leak into the blend value, which stays 5 rather than 261.
    Run({Picture(1 | kRange | 0x5 << 8 | kFollowScroll, 1, 26, {{15, 5}})}, 3);
    EXPECT_EQ(Numbers(), (std::vector<int>{2, 4, 9}));
    for (int n : {2, 4}) {
        ASSERT_EQ(Shown(n).delayedOperations.size(), 2u);
        // delay, code 2, x, y, pattern, opacity, blend kind (the flag bits alone), time, zooms, angle,
        // colour, relative
        EXPECT_EQ(Shown(n).delayedOperations[1],
                  (std::vector<int>{114, 2, 108, 109, 106, 107, 5, 103, 110, 110, 111, 113, 0}));
        // The origin of the move is recorded when the command runs, while the move itself still
        // waits in the queue.
        EXPECT_EQ(Shown(n).movedByEvent, 3);
        EXPECT_EQ(Shown(n).movedByLine, 0);
        EXPECT_EQ(Shown(n).movedByMap, g_WorldState.currentMap.mapId);
    }
    EXPECT_EQ(Shown(9).delayedOperations.size(), 1u);
    Run({Picture(1 | kCorners, 4)});
    EXPECT_EQ(Shown(4).delayedOperations[2],
              (std::vector<int>{114, 6, 108, 109, 120, 121, 122, 123, 124, 125, 106, 107, 0, 103, kKeepPictureValue,
                                kKeepPictureValue, kKeepPictureValue, 113, 0}));
}

TEST_F(PictureCommandTest, EraseUsesItsOwnDelayRangeAndKeepsTheColour) {
    Run({Picture(0, 1), Picture(0, 2), Picture(0, 3)});
    // An erase reads its time from int 3, its delay from int 4 and its range end from int 6, so it
    // needs seven integers for a range. Here that is 3 down to 2, time 30, delay 6.
    Run({Picture(2 | kRange, 3, 7, {{3, 30}, {4, 6}, {6, 2}})});
    EXPECT_EQ(Shown(2).delayedOperations.back(), (std::vector<int>{6, 3, 30, 16777216}));
    EXPECT_EQ(Shown(3).delayedOperations.back(), (std::vector<int>{6, 3, 30, 16777216}));
    EXPECT_EQ(Shown(1).delayedOperations.size(), 1u);
    // Four integers: no delay, so the erase runs now.
    Run({Picture(2, 1, 4, {{3, 5}})});
    // The fade begins at once although picture 1 still has its show waiting; total is the time
    // from int 3.
    EXPECT_EQ(Shown(1).fadingOut, 1);
    EXPECT_EQ(Shown(1).total, 5);
}

TEST_F(PictureCommandTest, DelayResetEmptiesBothQueues) {
    Run({Picture(0, 1), Picture(0, 2)});
    // For a reset the range end sits in int 3, so this covers 2 to 9. Picture 2 stays in the list
    // and loses only its queues; text 0 belongs to operation 0, so both must empty together.
    Run({Picture(3 | kRange, 2, 4, {{3, 9}})});
    EXPECT_FALSE(Shown(1).delayedOperations.empty());
    EXPECT_TRUE(Shown(2).delayedOperations.empty());
    EXPECT_TRUE(Shown(2).delayedTexts.empty());
}

TEST_F(PictureCommandTest, UnknownOperationsAndHugeRangesAreSafe) {
    // These ranges span all 32-bit numbers, each with its end in the integer its operation uses.
    // Counting through them one by one would take billions of steps and overflow at INT32_MAX;
    // with no pictures shown there is nothing to change.
    Run({Picture(7, 1), Picture(1 | kRange, INT32_MIN, 26, {{15, INT32_MAX}}),
         Picture(2 | kRange, INT32_MAX, 7, {{6, INT32_MIN}}), Picture(3 | kRange, INT32_MIN, 4, {{3, INT32_MAX}})});
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    // A show does create its range, negative numbers included.
    Run({Picture(0 | kRange, -2, 26, {{15, -4}})});
    EXPECT_EQ(Numbers(), (std::vector<int>{-4, -3, -2}));
}

TEST_F(PictureCommandTest, WatchedPicturesAreLoggedWhileTheDebugWindowIsOpen) {
    g_UiLanguage = 0;
    // The log follows the picture range rather than this list's order: 1 comes before 7, and 50 is
    // outside 1 to 10.
    g_PictureWatchList = {7, 1, 50};
    Run({Picture(0 | kRange, 1, 26, {{14, 30}, {15, 10}})}, 3);
    EXPECT_EQ(g_DebugText, "");  // window closed
    g_DebugWindowOpen = 1;
    Run({Cmd(kCodeComment), Picture(0 | kRange, 1, 26, {{14, 30}, {15, 10}}), Picture(3, 7, 4)}, 3);
    std::string expected =
        std::string(Utf8ToCodePage("# PictureWatch=> 1 <New(D30)>\r\n     -->[MapEv3/1行]", GameLocale)) + "\r\n" +
        Utf8ToCodePage("# PictureWatch=> 7 <New(D30)>\r\n     -->[MapEv3/1行]", GameLocale) + "\r\n" +
        Utf8ToCodePage("# PictureWatch=> 7 <Delay Reset>\r\n     -->[MapEv3/2行]", GameLocale) + "\r\n";
    EXPECT_EQ(g_DebugText, expected);
    EXPECT_EQ(g_DebugTextChanged, 1);
}

// A queued operation of a watched picture carries the trace of where it was queued and writes it
// when it runs; outside test play it carries none.
TEST_F(PictureCommandTest, QueuedOperationsOfWatchedPicturesWriteTheirTraceWhenTheyRun) {
    g_UiLanguage = 0;
    // The fixture does not restore this global, so the test does it itself.
    const int savedTestPlay = g_IsTestPlay;
    g_DebugWindowOpen = 1;
    g_PictureWatchList = {7};
    const std::string trace =
        std::string(Utf8ToCodePage("D# PictureWatch=> 7 <New/>\r\n     -->[MapEv3/1行]", GameLocale)) + "\r\n";
    for (int testPlay : {1, 0}) {
        g_IsTestPlay = testPlay;
        g_ScreenState.pictureList = Game_PictureList();
        Run({Cmd(kCodeComment), Picture(0 | kRange, 1, 26, {{14, 2}, {15, 8}})}, 3);
        // Queueing writes its own watch line while the window is open; clearing it leaves only
        // what the later updates write.
        g_DebugText.clear();
        UpdatePictures();
        EXPECT_EQ(g_DebugText.find("PictureWatch"), std::string::npos) << "not yet run";
        // The delay is 2, so one update leaves the show waiting and three more carry it past its
        // start.
        for (int frame = 0; frame < 3; ++frame) UpdatePictures();
        // The shows themselves report the missing image; the trace stands once among those lines.
        const size_t at = g_DebugText.find(trace);
        EXPECT_EQ(at != std::string::npos, testPlay == 1) << g_DebugText;
        // The search resumes after the trace found, or from the beginning when there is none, so a
        // second trace or an unexpected one fails.
        EXPECT_EQ(g_DebugText.find("PictureWatch", at == std::string::npos ? 0 : at + trace.size()), std::string::npos);
    }
    g_IsTestPlay = savedTestPlay;
}
}  // namespace
