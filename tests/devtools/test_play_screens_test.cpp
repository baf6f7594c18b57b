// The picture detail list and the variable viewer: pages compared with stored pictures, driven by
// keys injected while each page waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/picture_detail_list.h"
#include "devtools/test_play_screen.h"
#include "devtools/variable_viewer.h"
#include "tests/support/key_codes.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_window.h"

namespace {

// Each page shown: what the test does while that page waits.
std::vector<std::function<void(int page)>> g_onPage;
int g_pages = 0;
std::vector<std::vector<uint32_t>> g_shown;
// Key events the screen's next polls inject, one entry a poll (key -1: nothing), so that a
// press is seen by the poll after it however slowly the machine runs the screen.
struct ScriptedKey {
    int key;
    bool down;
};
std::deque<ScriptedKey> g_script;
int g_polls = 0;

void PlayScript() {
    ++g_polls;
    if (g_script.empty()) return;
    const ScriptedKey next = g_script.front();
    g_script.pop_front();
    if (next.key >= 0) InjectKeyEvent(next.key, next.down);
}

void OnPageShown() {
    g_shown.push_back(GetImagePixels(GetBackScreen()));
    const int page = g_pages++;
    if (page < static_cast<int>(g_onPage.size())) g_onPage[page](page);
}

// A key seen up by one poll and down by the next: a new press.
void PressSoon(int key) { g_script.insert(g_script.end(), {{key, false}, {key, true}, {key, false}}); }

// A type of the system database with these row names.
void NameType(int type, const std::vector<std::string>& names) {
    if (static_cast<int>(g_DataState.systemDatabase.types.size()) <= type) {
        g_DataState.systemDatabase.types.resize(type + 1);
        g_DataState.systemDatabase.typeDefs.resize(type + 1);
    }
    g_DataState.systemDatabase.types[type].rows.assign(names.size(), DatabaseRow());
    g_DataState.systemDatabase.typeDefs[type].dataNames = names;
}

class TestPlayScreens : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTestWindow());
        g_IsTestPlay = 1;
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_CoreState.inputState = InputStateRecord();
        savedLanguage_ = g_UiLanguage;
        g_UiLanguage = 0;
        g_onPage.clear();
        g_pages = 0;
        g_PictureListRememberedPage = 0;  // another test may have left the list on a later page
        g_shown.clear();
        g_TestPlayPageShown = OnPageShown;
        g_script.clear();
        g_polls = 0;
        g_TestPlayScreenStep = PlayScript;
        DrawGameFrame();
    }
    // A game frame with something in it, darkened behind the screens; the frame loop draws it
    // anew before each opening.
    static void DrawGameFrame() {
        ClearDrawTarget(0x305070);
        DrawBox(100, 100, 400, 300, 0xE0C040, true);
    }
    void TearDown() override {
        g_script.clear();
        g_TestPlayPageShown = nullptr;
        g_TestPlayScreenStep = nullptr;
        g_UiLanguage = savedLanguage_;
        g_IsTestPlay = 0;
        g_CoreState.runtime = Game_Runtime();
        g_DataState.systemDatabase = Database();
        g_InterpreterState.variables = Game_Variables();
        g_ScreenState.pictureList = Game_PictureList();
        g_CoreState.inputState = InputStateRecord();
        EndTestWindow();
    }
    int savedLanguage_ = 1;
};

// Page `page` of the shown pages against the stored picture `reference`.
void ExpectPageMatches(int page, const std::string& reference) {
    const int image = CreateImage(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) SetImagePixel(image, x, y, g_shown[page][y * 640 + x]);
    ExpectImageMatchesReference(image, reference);
}

void FillVariables() {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("var" + std::to_string(i));
    names[3] = "とても長い名前の変数でございます、まだ続きます";
    NameType(14, names);
    NameType(4, {"text", "long"});
    NameType(5, {});
    NameType(6, {});
    g_InterpreterState.variables.numberedSets.assign(1, std::vector<int32_t>(100, 0));
    for (int i = 0; i < 100; ++i) g_InterpreterState.variables.numberedSets[0][i] = i * 37 - 500;
    g_InterpreterState.variables.numberedSets[0][7] = 123456789;
    g_InterpreterState.variables.stringVariables = {"hello", std::string(31, 'a') + "あいう"};
}

TEST_F(TestPlayScreens, VariableViewerPagesThenClosesOnTheLastStep) {
    FillVariables();
    g_onPage = {[](int) { PressSoon(kEnter); }, [](int) { PressSoon(kEnter); }};
    ShowVariableViewer(true);
    ASSERT_EQ(g_pages, 2);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
    for (int page = 0; page < 2; ++page) {
        ASSERT_NO_FATAL_FAILURE(
            ExpectPageMatches(page, "devtools/reference/variable_viewer_" + std::to_string(page + 1) + ".png"));
    }
}

TEST(VariableStringLineTest, CutsBytesWithoutHalfCharactersThenColumns) {
    const int saved = g_UiLanguage;
    g_UiLanguage = 0;
    EXPECT_EQ(VariableStringLine("abc", "name"), "abc(name)");
    // 31 bytes, then a character that would pass byte 32: it goes whole.
    EXPECT_EQ(VariableStringLine(std::string(31, 'a') + "あ", "n"), std::string(31, 'a') + "(n)");
    const std::string line = VariableStringLine(std::string(32, 'b'), "long name here");
    EXPECT_EQ(line.substr(line.size() - 2), "..") << line;
    g_UiLanguage = saved;
}

TEST_F(TestPlayScreens, VariableViewerHeldKeyStepsAfterThirtyPolls) {
    FillVariables();
    // Held from the first page on: it steps after 31 polls, then passes the rest at once.
    g_onPage = {[](int) { InjectKeyEvent(kEnter, true); }};
    const auto start = std::chrono::steady_clock::now();
    ShowVariableViewer(true);
    const auto took = std::chrono::steady_clock::now() - start;
    InjectKeyEvent(kEnter, false);
    EXPECT_EQ(g_pages, 2);
    EXPECT_GE(took, std::chrono::milliseconds(30 * 16)) << "a held key waits about half a second first";
}

TEST_F(TestPlayScreens, WindowClosingEndsTheScreens) {
    FillVariables();
    g_onPage = {[](int) { InjectWindowCloseEvent(); }};
    ShowVariableViewer(true);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_pages, 1);

    g_CoreState.runtime.request.scene = SceneState::Run;
    g_pages = 0;
    g_ScreenState.pictureList.pictures.resize(3);
    ShowPictureDetailList();
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_pages, 1);
}

TEST_F(TestPlayScreens, OutsideTestPlayNothingShows) {
    g_IsTestPlay = 0;
    FillVariables();
    ShowVariableViewer(true);
    ShowPictureDetailList();
    EXPECT_EQ(g_pages, 0);
}

void AddPicture(int number, const std::string& file, double x, double y) {
    Game_Picture p;
    p.number = number;
    p.fileName = file;
    p.xTarget = p.xStart = x;
    p.yTarget = p.yStart = y;
    p.cellWidth = 64;
    p.cellHeight = 48;
    p.opacityTarget = p.opacityStart = 255;
    p.shownBox[0] = x;
    p.shownBox[1] = x + 64;
    p.shownBox[2] = y;
    p.shownBox[3] = y + 48;
    p.shownByMap = 1;
    p.shownByEvent = 4;
    p.shownByLine = 12;
    g_ScreenState.pictureList.pictures.push_back(p);
}

TEST_F(TestPlayScreens, PictureListPagesWithKeysAndRemembersThePage) {
    for (int i = 0; i < 14; ++i) AddPicture(i + 1, "Picture/p" + std::to_string(i) + ".png", 20 * i, 10 * i);
    Game_Picture& text = g_ScreenState.pictureList.pictures[1];
    text.stringPicture = 1;
    text.text.workText = "line one\nline two";
    Game_Picture& corners = g_ScreenState.pictureList.pictures[2];
    corners.fourCorner = 1;
    for (int k = 0; k < 4; ++k) {
        corners.cornerXTarget[k] = corners.cornerXStart[k] = (k % 2) * 100 + 10;
        corners.cornerYTarget[k] = corners.cornerYStart[k] = (k / 2) * 80 + 5;
    }
    // Page 1, down to page 2, up to page 1, down again, Ctrl leaves remembering page 2.
    g_onPage = {[](int) { PressSoon(kCursorDown); }, [](int) { PressSoon(kCursorUp); },
                [](int) { PressSoon(kCursorDown); }, [](int) { PressSoon(kLeftCtrl); }};
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 4);
    EXPECT_EQ(g_shown[0], g_shown[2]);
    EXPECT_EQ(g_shown[1], g_shown[3]);
    for (int page = 0; page < 2; ++page) {
        ASSERT_NO_FATAL_FAILURE(
            ExpectPageMatches(page, "devtools/reference/picture_list_" + std::to_string(page + 1) + ".png"));
    }
    // The next opening starts on the remembered page; decide on the last page closes and forgets it.
    const std::vector<uint32_t> first = g_shown[0], second = g_shown[1];
    g_pages = 0;
    g_shown.clear();
    g_onPage = {[](int) { PressSoon(kEnter); }};
    DrawGameFrame();
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 1);
    EXPECT_EQ(g_shown[0], second);
    g_pages = 0;
    g_shown.clear();
    g_onPage = {[](int) { PressSoon(kLeftCtrl); }};
    DrawGameFrame();
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 1);
    EXPECT_EQ(g_shown[0], first);
}

// Down pressed pages at once; held, it pages again after 13 polls, and on the last page it
// neither pages nor leaves.
TEST_F(TestPlayScreens, PictureListHeldDownPagesEveryThirteenPolls) {
    for (int i = 0; i < 30; ++i) AddPicture(i + 1, "Picture/p.png", 0, 0);
    static int shownAt[3];
    g_onPage = {[](int) {
                    shownAt[0] = g_polls;
                    InjectKeyEvent(kCursorDown, true);
                },
                [](int) { shownAt[1] = g_polls; },
                [](int) {
                    shownAt[2] = g_polls;
                    // Held on for 30 more polls on the last page, then released; Ctrl leaves.
                    g_script.assign(30, {-1, false});
                    g_script.insert(g_script.end(), {{kCursorDown, false}, {kLeftCtrl, true}, {kLeftCtrl, false}});
                }};
    ShowPictureDetailList();
    EXPECT_EQ(g_pages, 3) << "the last page is not left by a held down key";
    EXPECT_EQ(shownAt[1] - shownAt[0], 1) << "a press pages at once";
    EXPECT_EQ(shownAt[2] - shownAt[1], 13) << "held, the key pages again after 13 polls";
}

// With Shift held at opening only the pictures under the cursor are listed, and the footer
// counts them.
TEST_F(TestPlayScreens, PictureListWithShiftListsOnlyPicturesUnderTheCursor) {
    for (int i = 0; i < 5; ++i) AddPicture(i + 1, "Picture/p.png", 100 * i, 0);
    g_CoreState.inputState.shiftHeld = 1;
    g_CoreState.inputState.mouseX = 110;
    g_CoreState.inputState.mouseY = 10;
    int under = 0;
    for (Game_Picture& p : g_ScreenState.pictureList.pictures) under += p.GetProperty(8) == 1 ? 1 : 0;
    g_onPage = {[](int) { PressSoon(kLeftCtrl); }};
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 1);
    EXPECT_EQ(under, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectPageMatches(0, "devtools/reference/picture_list_filtered.png"));
}

// A framed window is listed as a window and a shape by its shape text; both are as large as their
// own width and height at the end zoom, whatever the cells of a frame image measure.
TEST_F(TestPlayScreens, PictureListSizesAndNamesWindowsAndShapes) {
    AddPicture(1, "System/window.png", 10, 10);
    Game_Picture& window = g_ScreenState.pictureList.pictures[0];
    window.sizedPicture = 1;
    window.cellWidth = window.cellHeight = 16;  // a third of the frame image
    window.columns = 200;
    window.rows = 80;
    window.zoomXTarget = 150;
    window.zoomYTarget = 50;
    window.zoomXStart = window.zoomYStart = 100;
    window.remaining = window.total = 10;  // zooming: the size is that of the end
    AddPicture(2, "<SQUARE>", 300, 200);
    Game_Picture& shape = g_ScreenState.pictureList.pictures[1];
    shape.sizedPicture = 1;
    shape.shapeKind = 0;
    shape.cellWidth = shape.cellHeight = 0;
    shape.columns = 120;
    shape.rows = 60;
    g_onPage = {[](int) { PressSoon(kLeftCtrl); }};
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectPageMatches(0, "devtools/reference/picture_list_sized.png"));
}

// Pictures standing, turning and fading far outside the int range are listed with their values
// held to it, not overflowed.
TEST_F(TestPlayScreens, PictureListHoldsValuesPastTheIntRange) {
    AddPicture(1, "Picture/far.png", 2e9, -2e9);
    Game_Picture& far = g_ScreenState.pictureList.pictures[0];
    far.effects.offset.target = {INT32_MAX, INT32_MIN};
    far.opacityTarget = INT32_MAX, far.opacityStart = -INT32_MAX;
    far.angleTarget = INT32_MIN, far.angleStart = INT32_MAX;
    far.zoomXTarget = 1e12, far.zoomXStart = -1e12;
    far.remaining = far.total = INT32_MAX;
    far.shownBox[0] = far.shownBox[2] = -1e12, far.shownBox[1] = far.shownBox[3] = 1e12;
    AddPicture(2, "<SQUARE>", 0, 0);
    Game_Picture& wide = g_ScreenState.pictureList.pictures[1];
    wide.sizedPicture = 1, wide.shapeKind = 0;
    wide.columns = wide.rows = INT32_MAX;
    wide.zoomXTarget = wide.zoomYTarget = 1000;
    AddPicture(3, "Picture/corners.png", 0, 0);
    Game_Picture& corners = g_ScreenState.pictureList.pictures[2];
    corners.fourCorner = 1;
    for (int k = 0; k < 4; ++k) corners.cornerXTarget[k] = corners.cornerYStart[k] = k % 2 ? 1e12 : -1e12;
    corners.remaining = corners.total = 2;
    g_onPage = {[](int) { PressSoon(kLeftCtrl); }};
    ShowPictureDetailList();
    ASSERT_EQ(g_pages, 1);
    ASSERT_NO_FATAL_FAILURE(ExpectPageMatches(0, "devtools/reference/picture_list_far.png"));
}

TEST(PictureListTextTest, CodesOutCutAndLineFeedsShown) {
    EXPECT_EQ(PictureListText("a\nb"), "a\\nb");
    std::string long_;
    for (int i = 0; i < 60; ++i) long_ += "あ";  // 180 bytes
    EXPECT_EQ(PictureListText(long_), long_.substr(0, 150));
    EXPECT_EQ(PictureListText("x" + long_), "x" + long_.substr(0, 147)) << "never half a character";
}

TEST_F(TestPlayScreens, ThousandsOfPicturesDrawOnlyOnePage) {
    for (int i = 0; i < 20000; ++i) AddPicture(i, "Picture/many.png", i % 600, i % 400);
    g_onPage = {[](int) { PressSoon(kLeftCtrl); }};
    ShowPictureDetailList();
    EXPECT_EQ(g_pages, 1);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
}

}  // namespace
