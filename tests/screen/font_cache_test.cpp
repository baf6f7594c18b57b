// Font faces by language, face slots and the handle cache.
#include "core/core_state.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "tests/screen/text_fixture.h"

namespace {

// Checks how game settings choose font faces and how font handles are cached, reused and dropped.
// Settings are written to g_GameInfo and take effect in g_FontCache when SelectFontFaceByLanguage
// runs, so the tests call it after each change. GetFontHandle returns nothing the tests use; they
// read its result from fontHandles, indexed by the call's first, fourth, fifth and second
// arguments, so GetFontHandle(0, 20, 5, 0, 1) fills [0][0][1][20].
class Fonts : public TextTest {};

TEST_F(Fonts, DefaultFaceFollowsTheLanguageCode) {
    // Under the test fonts only IPA Gothic is installed: every row ends on its last column.
    struct Case {
        int code;
        const char* face;
    } cases[] = {{1, "MS Gothic"},          {0, "MS Gothic"},       {-3, "MS Gothic"}, {102, "Malgun Gothic"},
                 {3, "Microsoft JhengHei"}, {4, "Microsoft YaHei"}, {5, "Arial"},      {7, "Arial"}};
    for (const Case& c : cases) {
        // The option is a byte holding a signed code: -3 is stored as 253 and must still select
        // the face of the codes up to 1.
        g_GameInfo.Options[17] = static_cast<uint8_t>(static_cast<int8_t>(c.code));
        SelectFontFaceByLanguage(g_FontCache);
        EXPECT_EQ(g_FontCache.defaultFace, c.face) << c.code;
        EXPECT_EQ(g_FontCache.faceNames, std::vector<std::string>(4, c.face)) << c.code;
    }
    // The table's last row left Arial selected, so the check after this depends on that row
    // staying last or at least giving Arial.
    g_GameInfo.Options[17] = 9;
    SelectFontFaceByLanguage(g_FontCache);
    EXPECT_EQ(g_FontCache.defaultFace, "Arial") << "a code of 8 or more keeps the previous face";
    // At the first start there is no previous face: the slots still get a face that draws.
    g_FontCache = FontCache();
    SelectFontFaceByLanguage(g_FontCache);
    EXPECT_EQ(g_FontCache.defaultFace, "");
    // A last argument of -1 asks for the default smoothing type, which is index 1 here.
    g_FontCache.GetFontHandle(0, 20, 5, 0, -1);
    EXPECT_TRUE(IsFontHandleValid(g_FontCache.fontHandles[0][0][1][20]));
}

// Texts[4] names the face of slot 1, while slot 0 stays with the language's face. Option 14 is
// read in the same selection: 1 gives smoothing type 0, 2 gives a resolution of 200 percent.
TEST_F(Fonts, GameFacesFillTheSlotsAndSmoothingSetsTheTypes) {
    g_GameInfo.Texts[4] = "IPAGothic";
    g_GameInfo.Options[14] = 1;
    SelectFontFaceByLanguage(g_FontCache);
    EXPECT_EQ(g_FontCache.faceNames[1], "IPAGothic");
    EXPECT_EQ(g_FontCache.faceNames[0], "MS Gothic");
    EXPECT_EQ(g_FontCache.defaultAntiAlias, 0);
    g_GameInfo.Options[14] = 2;
    SelectFontFaceByLanguage(g_FontCache);
    EXPECT_EQ(g_FontCache.fontResolutionPercent, 200);
}

TEST_F(Fonts, HandlesAreCachedUntilMoreThanAHundredWereCreated) {
    g_FontCache.GetFontHandle(0, 20, 5, 0, 1);
    const int first = g_FontCache.fontHandles[0][0][1][20];
    g_FontCache.GetFontHandle(0, 20, 5, 0, 1);
    EXPECT_EQ(g_FontCache.fontHandles[0][0][1][20], first);
    EXPECT_EQ(g_FontCache.createdCount, 1);
    // One creation above plus the 100 sizes from 21 to 120 makes 101. The limit is tested at the
    // start of a request, so all 101 handles are still alive after the loop.
    for (int size = 21; size <= 120; ++size) g_FontCache.GetFontHandle(0, size, 5, 0, 1);
    EXPECT_EQ(g_FontCache.createdCount, 101);
    const int before = CountFontHandles();
    g_FontCache.GetFontHandle(0, 20, 5, 0, 1);
    // 101 handles go and size 20 is made anew, a net loss of 100, although that size was already
    // cached.
    EXPECT_EQ(CountFontHandles(), before - 100) << "the request after 101 creations empties the whole cache first";
    EXPECT_EQ(g_FontCache.createdCount, 1);
    // Size 250 lies beyond the 200 entries a cleared list has, so the list must grow to 251 for
    // the size to serve as an index.
    g_FontCache.GetFontHandle(2, 250, 5, 3, -1);
    EXPECT_EQ(g_FontCache.fontHandles[2][3][g_FontCache.defaultAntiAlias].size(), 251u);
}

TEST_F(Fonts, ClearingTheCacheLeavesOtherHandlesAlone) {
    // Made directly, not through the cache, so the cache holds no record of it and Clear must not
    // delete it.
    const int entryBox = CreateFontHandle("IPAGothic", 16, 5, 0);
    g_FontCache.GetFontHandle(0, 20, 5, 0, 1);
    const int cached = g_FontCache.fontHandles[0][0][1][20];
    ASSERT_TRUE(IsFontHandleValid(cached));
    g_FontCache.Clear();
    EXPECT_FALSE(IsFontHandleValid(cached));
    EXPECT_TRUE(IsFontHandleValid(entryBox)) << "the string-input box keeps its font";
    EXPECT_EQ(g_FontCache.fontHandles[0][0][1].size(), 200u);
    // A new font thickness (system value 125) is not part of the key: it empties the cache.
    g_FontCache.GetFontHandle(0, 20, 5, 0, 1);
    g_InterpreterState.variables.SetSystemValue(125, 8);
    EXPECT_EQ(g_FontCache.fontHandles[0][0][1][20], 0);
    EXPECT_EQ(g_CoreState.systemState.fontThickness, 8);
}

// A slot's state tells how its last request ended: 1 for an installed face, -1 for one not found,
// 0 for an empty name. A face not found falls back to the game's face for that slot (Texts[5] for
// slot 2), or to the language's face where the game names none, as in slot 1.
TEST_F(Fonts, SlotRequestsUseInstalledFacesAndFallBackOtherwise) {
    g_GameInfo.Texts[5] = "GameFace";
    SelectFontFaceByLanguage(g_FontCache);
    EXPECT_TRUE(SetFontFaceSlot(2, "No Such Face"));
    EXPECT_EQ(g_CoreState.systemState.faceSlotStates[2], -1);
    EXPECT_EQ(g_FontCache.faceNames[2], "GameFace");
    SetFontFaceSlot(1, "No Such Face");
    EXPECT_EQ(g_FontCache.faceNames[1], "MS Gothic");
    SetFontFaceSlot(1, "IPAGothic");
    EXPECT_EQ(g_CoreState.systemState.faceSlotStates[1], 1);
    EXPECT_EQ(g_FontCache.faceNames[1], "IPAGothic");
    // Slot 4 does not go into faceNames' checks here: its face is kept as the interface face.
    SetFontFaceSlot(4, "IPAGothic");
    EXPECT_EQ(g_CoreState.systemState.interfaceFace, "IPAGothic");
    SetFontFaceSlot(3, "");
    EXPECT_EQ(g_CoreState.systemState.faceSlotStates[3], 0);
    EXPECT_EQ(g_CoreState.systemState.fontFaceSlots[2], "No Such Face") << "the request is kept for saves";
}

TEST_F(Fonts, AFontThatCannotBeMadeIsReportedAndTheSlotFallsBack) {
    g_FontCache.faceNames[1] = "Broken";
    // The request has size 0. The failure must replace the slot's face name itself, so that later
    // requests for slot 1 start from the default face.
    g_FontCache.GetFontHandle(1, 0, 5, 0, 1);
    EXPECT_EQ(g_FontCache.faceNames[1], g_FontCache.defaultFace);
    EXPECT_NE(g_CoreState.runtime.lastErrorText.find("This font was not generable."), std::string::npos);
}

}  // namespace
