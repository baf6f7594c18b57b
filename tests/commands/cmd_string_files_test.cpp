/*
 * Runs the file-related string operations (read, write, folder listing, Base64) and the bracketed
 * query tokens through a real event interpreter, then checks string variable 1, the files on disk
 * and the error log. Run builds one command and plays one frame of it in a fresh interpreter; Read
 * does the same after presetting the variable, so a refusal can be told from an empty result.
 * Variables, game data, the current map and the error log are globals, so the order inside a test
 * matters: state is set before the command that depends on it, and the log is taken before the
 * next step whose report is to be checked.
 */
#include <filesystem>

#include "core/text_conversion.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "sound/sound_file_read.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"

namespace {

// These values sit above the low bits of the flags word, which hold the source kind. Used bare
// they mean kind 0, a literal text; `kReadFileOp | 1` (0x501) reads the name from a variable
// instead.
constexpr int32_t kReadFileOp = 0x500;
constexpr int32_t kWriteFileOp = 0x600;
constexpr int32_t kList = 0x700;
constexpr int32_t kBase64 = 0xE00;

class StringFileTest : public InterpreterTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so that the text settings below are the ones in force when
        // the test body starts.
        InterpreterTest::SetUp();
        g_GameInfo.TextsAreUtf8 = 1;
        // ReadEncodings relies on this code page: under it the bytes 82 A0 are あ.
        SetGameCharset(0);
    }

    std::string S(int n) { return g_InterpreterState.variables.GetString(Str(n)); }
    void SetS(int n, const std::string& text) { g_InterpreterState.variables.SetString(Str(n), nullptr, text); }

    // Runs a string operation on string variable 1 with a literal source.
    void Run(int32_t operation, const std::string& source, int encoding = -1) {
        EventCommand command = Cmd(kCodeStringOperation, {Str(1), operation, 0}, 0, {source});
        // A negative encoding leaves the fourth argument off altogether, which exercises the
        // handler's default. Read("sjis.txt") sends three numbers, Read("sjis.txt", 2) sends the
        // same three followed by 2.
        if (encoding >= 0) command.args.push_back(encoding);
        EventInterpreter context;
        Start(context, {command});
        // One frame is enough, because these operations finish in the frame that starts them;
        // callers check the result right after.
        Frame(context);
    }

    // Reads `source` into string variable 1, which starts as "unset".
    std::string Read(const std::string& source, int encoding = -1) {
        // Three outcomes stay distinct this way: a refused name leaves "unset", a missing file
        // gives "<NoFile>", and a file that was read gives its text.
        SetS(1, "unset");
        Run(kReadFileOp, source, encoding);
        return S(1);
    }

    void WriteFile(const std::string& relative, const std::string& bytes) {
        // The parent folders are made first, so a nested name such as
        // "Data/BasicData/DataBase.dat" can be opened for writing.
        std::filesystem::create_directories(std::filesystem::path(folder.file(relative)).parent_path());
        WriteFileText(folder.file(relative), bytes);
    }
};

TEST_F(StringFileTest, WrittenTextReadsBackWithCrLfLineEnds) {
    // The variable is set directly, so the code \v[1] stays as typed; the write puts it into the
    // file unexpanded and turns the single \n into \r\n. The folder "out" does not exist
    // beforehand, so the write has to create it.
    SetS(1, "line1\nline2 あ\\v[1]");
    Run(kWriteFileOp, "out/result.txt");
    EXPECT_EQ(ReadFileText(folder.file("out/result.txt")), "line1\r\nline2 あ\\v[1]");
    EXPECT_EQ(S(1), "line1\nline2 あ\\v[1]") << "a write stores nothing";
    // Set after the write on purpose: the file still holds \v[1], and the 8 can come only from the
    // expansion done when the text is read back.
    Set(1, 8);
    // The final store expands what was read and drops its carriage returns.
    EXPECT_EQ(Read("out/result.txt"), "line1\nline2 あ8");
}

TEST_F(StringFileTest, SignatureIsWrittenOnceAndDroppedWhenRead) {
    SetS(1, "abc");
    // Encoding 1 puts the three signature bytes in front, so "abc" becomes a file of six bytes.
    Run(kWriteFileOp, "sig.txt", 1);
    EXPECT_EQ(ReadFileText(folder.file("sig.txt")),
              "\xEF\xBB\xBF"
              "abc");
    // This text already begins with the signature, and the file must still hold one, not two. The
    // literal is split because a hex escape takes every hex digit that follows, so "\xBFabc" would
    // be read as one escape.
    SetS(1,
         "\xEF\xBB\xBF"
         "abc");
    Run(kWriteFileOp, "sig.txt", 1);
    EXPECT_EQ(ReadFileText(folder.file("sig.txt")),
              "\xEF\xBB\xBF"
              "abc");
    EXPECT_EQ(Read("sig.txt"), "abc");
    SetS(1, "abc");
    // Encoding 2 writes no signature. Plain ASCII has the same bytes in either encoding, so the
    // file is exactly "abc".
    Run(kWriteFileOp, "plain.txt", 2);
    EXPECT_EQ(ReadFileText(folder.file("plain.txt")), "abc");
}

TEST_F(StringFileTest, ReadEncodings) {
    const std::string shiftJis = "\x82\xA0";  // あ in the game's code page
    WriteFile("sjis.txt", shiftJis);
    WriteFile("utf8.txt", "あ");
    // The explicit length 5 keeps the zero byte and "cd"; without it the string would end at "ab"
    // and the file would not show that a read stops at the first zero.
    WriteFile("zero.txt", std::string("ab\0cd", 5));
    EXPECT_EQ(Read("sjis.txt"), "あ") << "detected";
    EXPECT_EQ(Read("sjis.txt", 2), "あ");
    EXPECT_EQ(Read("utf8.txt", 0), "あ");
    EXPECT_EQ(Read("utf8.txt", 1), "あ");
    EXPECT_EQ(Read("zero.txt"), "ab");
    EXPECT_EQ(Read("missing.txt"), "<NoFile>");
    // A game without UTF-8 texts reads and writes everything in its code page.
    g_GameInfo.TextsAreUtf8 = 0;
    // Encoding 1 read the UTF-8 file above; with the game setting off, the same number reads the
    // code page file.
    EXPECT_EQ(Read("sjis.txt", 1), "あ");
    SetS(1, "あ");
    // The variable holds あ as three UTF-8 bytes, and the file must come out as the two bytes 82
    // A0, so the write converts.
    Run(kWriteFileOp, "back.txt");
    EXPECT_EQ(ReadFileText(folder.file("back.txt")), shiftJis);
}

TEST_F(StringFileTest, DoubledBackslashNamesAFolder) {
    WriteFile("sub/f.txt", "inside");
    // The literal spells sub\\f.txt, with two backslashes in the text itself; the pair counts as
    // one folder separator.
    EXPECT_EQ(Read("sub\\\\f.txt"), "inside");
    EXPECT_EQ(Read("SUB/F.TXT"), "inside") << "names match without regard to case";
}

// Names that could leave the game folder: nothing is read, stored or written outside it.
TEST_F(StringFileTest, NamesOutsideTheGameFolderAreRefused) {
    const std::filesystem::path outside = folder.path().parent_path();
    // The marker takes its name from the fixture's folder, so runs with different folders use
    // different files in the shared parent.
    const std::string marker = folder.path().filename().string() + "_outside.txt";
    // The file really exists, so a read that got through would give "secret" and an existence
    // query "1", instead of looking like a plain miss.
    WriteFileText((outside / marker).string(), "secret");
    g_IsTestPlay = 1;
    // The last name starts harmlessly: "sub/.." leads back to the game folder, and the second ".."
    // then leaves it. Checking the beginning of a name alone would miss it.
    for (const std::string& name : std::vector<std::string>{"../" + marker, "..\\\\" + marker, "a:b", "/etc/hostname",
                                                            "\\\\etc\\\\hostname", "sub/../../" + marker}) {
        EXPECT_EQ(Read(name), "unset") << name;
        EXPECT_EQ(Read("<<GET_FILE_EXIST>>" + name), "0") << name;
        // The query before this stored "0", so the preset is needed again to show that the Base64
        // read stores nothing.
        SetS(1, "unset");
        Run(kBase64, name);
        EXPECT_EQ(S(1), "unset") << name;
        SetS(1, "written");
        Run(kWriteFileOp, name);
        EXPECT_EQ(ReadFileText(outside / marker), "secret") << name;
        // The log is taken once per name, after four operations. It shows that the name was
        // reported, not which of the four reported it.
        EXPECT_NE(TakeErrorLog(), "") << name;
    }
    // These names get one particular message, so its text is compared and not just the presence of
    // a report. "a/./b.txt" would resolve inside the folder, yet "./" is refused anywhere in the
    // name.
    for (const std::string name : {"a/./b.txt", "./b.txt", "//server/x"}) {
        SetS(1, "written");
        Run(kWriteFileOp, name);
        EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(
                      L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)")),
                  std::string::npos)
            << name;
    }
    // The marker lies beside the fixture's folder, so clearing that folder would not remove it.
    // The checks above use EXPECT, so this line is reached even when one of them fails.
    std::filesystem::remove(outside / marker);
    // Outside test play the ":" and ".." refusals are silent.
    g_IsTestPlay = 0;
    EXPECT_EQ(Read("../x"), "unset");
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(StringFileTest, WriteRefusalsAndDeviceNames) {
    SetS(1, "x");
    // The three refused names vary the letter case, the separator, the extension and the depth: a
    // folder called BasicData counts at any level, in any case.
    Run(kWriteFileOp, "BasicData/x.dat");
    Run(kWriteFileOp, "basicdata\\\\y.PROJECT");
    Run(kWriteFileOp, "Sub/BasicData/z.dat");
    EXPECT_FALSE(std::filesystem::exists(folder.file("Sub"))) << "a refused write creates no folders";
    EXPECT_FALSE(std::filesystem::exists(folder.file("BasicData/x.dat")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("basicdata/y.PROJECT")));
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(
                  L"【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。")),
              std::string::npos);
    // Same folder, other extension: the refusal needs both the folder name and one of the listed
    // extensions.
    Run(kWriteFileOp, "BasicData/notes.txt");
    EXPECT_EQ(ReadFileText(folder.file("BasicData/notes.txt")), "x");
    // Names that are devices elsewhere are plain files inside the game folder here.
    Run(kWriteFileOp, "NUL");
    Run(kWriteFileOp, "con.txt");
    EXPECT_EQ(ReadFileText(folder.file("NUL")), "x");
    EXPECT_EQ(ReadFileText(folder.file("con.txt")), "x");
    // An empty name writes nothing; test play says so.
    g_IsTestPlay = 1;
    Run(kWriteFileOp, "");
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(
                  L"[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。")),
              std::string::npos);
    // A file that cannot be opened is reported.
    std::filesystem::create_directories(folder.file("taken"));
    // A folder already has this name, so it cannot be opened as a file.
    Run(kWriteFileOp, "taken");
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"【テキスト出力】 ファイルを出力できませんでした。")),
              std::string::npos);
}

TEST_F(StringFileTest, FolderList) {
    WriteFile("list/b.txt", "");
    WriteFile("list/A.txt", "");
    std::filesystem::create_directories(folder.file("list/sub"));
    SetS(1, "");
    Run(kList, "list");
    // Entries are joined by line breaks with none at the end, and a subfolder appears like a file,
    // without a mark.
    EXPECT_EQ(S(1), "A.txt\nb.txt\nsub");
    Run(kList, "list/");
    EXPECT_EQ(S(1), "A.txt\nb.txt\nsub");
    // An empty name lists the game folder itself, which here contains "list".
    Run(kList, "");
    // Adding a line break at both ends lets "list" match as a whole line even when it is first or
    // last, whatever else the folder holds.
    EXPECT_NE(("\n" + S(1) + "\n").find("\nlist\n"), std::string::npos) << S(1);
    Run(kList, "nothing");
    EXPECT_EQ(S(1), "<<ERROR>>");
    Run(kList, "list/b.txt");
    EXPECT_EQ(S(1), "<<ERROR>>");
    // Unlike a refused read, which leaves the destination alone, a listing that fails stores the
    // error text, for names outside the game folder too.
    Run(kList, "..");
    EXPECT_EQ(S(1), "<<ERROR>>");
    Run(kList, "/");
    EXPECT_EQ(S(1), "<<ERROR>>");
}

TEST_F(StringFileTest, Base64) {
    WriteFile("man.bin", "Man");
    WriteFile("empty.bin", "");
    WriteFile("Data/BasicData/DataBase.dat", "db");
    SetS(1, "");
    Run(kBase64, "man.bin");
    // The bytes 4D 61 6E form 24 bits, split into the six-bit values 19, 22, 5 and 46, which are
    // T, W, F and u. Three bytes need no padding.
    EXPECT_EQ(S(1), "TWFu");
    // Starting from "x" proves that the empty result is really stored.
    SetS(1, "x");
    Run(kBase64, "empty.bin");
    EXPECT_EQ(S(1), "");
    Run(kBase64, "missing.bin");
    EXPECT_EQ(S(1), "<NoFile>");
    SetS(1, "kept");
    // Of these three just the first exists. The others still give "kept" and not "<NoFile>", so
    // the refusal by name takes precedence over the missing-file answer.
    for (const char* name : {"Data/BasicData/DataBase.dat", "x/MAP001.MPS", "CommonEvent.dat"}) {
        Run(kBase64, name);
        EXPECT_EQ(S(1), "kept") << name;
    }
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(
                  L"【文字列操作】セキュリティの都合で、Base64読込では以下のファイルを読み込めません。")),
              std::string::npos);
}

TEST_F(StringFileTest, QueryTokens) {
    WriteFile("sub/f.txt", "x");
    // Cleared first, so that "Nobody" cannot be found among names left from elsewhere.
    g_DataState.commonEventNameIndex.clear();
    g_DataState.commonEventNameIndex["Hero"] = 3;
    struct Query {
        std::string source;
        std::string expected;
    };
    // Widths count あ as two and ASCII letters as one: "abあ" is 1 + 1 + 2 = 4. A cut to 3 keeps one
    // あ, because a second would reach 4. A cut token without its closing ">>" is returned as it
    // stands, while an unknown token is taken for a file name and ends as "<NoFile>".
    for (const Query& q : std::vector<Query>{
             {"<<GET_FILE_EXIST>>sub/f.txt", "1"},
             {"<<GET_FILE_EXIST>>sub\\\\f.txt", "0"},  // the backslash token is not decoded
             {"<<GET_FILE_EXIST>>sub/none.txt", "0"},
             {"<<GET_DIRECTORY_EXIST>>sub/", "1"},
             {"<<GET_DIRECTORY_EXIST>>sub/f.txt", "0"},
             {"<<GET_COMMONEVENT_ID_FROM_NAME>>Hero", "3"},
             {"<<GET_COMMONEVENT_ID_FROM_NAME>>Nobody", "-1"},
             {"<<GET_FILENAME_FROM_PICTURE>>5", "<<NotFound>>"},
             {"<<GET_MAPEV_FILENAME>>-1", "<<NotFound>>"},
             {"<<GET_MAPEV_FILENAME>>-8", "<<NotFound>>"},
             {"<<GET_SOUNDTIME>>nothing.ogg", "-1"},
             {"<<GET_STRING_WIDTH_COUNT>>abあ", "4"},
             {"<<CUT_STRING_WIDTH_COUNT=3>>abcdef", "abc"},
             {"<<CUT_STRING_WIDTH_COUNT=3>>あいう", "あ"},
             {"<<CUT_STRING_WIDTH_COUNT=3abc", "<<CUT_STRING_WIDTH_COUNT=3abc"},
             {"<<NO_SUCH_TOKEN>>", "<NoFile>"},
         }) {
        EXPECT_EQ(Read(q.source), q.expected) << q.source;
    }
}

// A sound file past the size bound is refused without being read, and the refusal is reported.
TEST_F(StringFileTest, SoundTimeRefusesAnOversizedFile) {
    WriteFile("huge.wav", "RIFF");
    // One byte past the limit is the smallest size that must be refused.
    std::filesystem::resize_file(folder.file("huge.wav"), kMaxSoundFileBytes + 1);  // sparse: no disk used
    // Discards earlier entries, so that the log checked below belongs to this query. The answer -1
    // is also what a missing sound gives, so the log is what tells the two apart.
    TakeErrorLog();
    EXPECT_EQ(Read("<<GET_SOUNDTIME>>huge.wav"), "-1");
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"音声ファイル読み込みエラー")), std::string::npos) << log;
    EXPECT_NE(log.find("huge.wav"), std::string::npos) << log;
}

// Queries about the current map: its events by name and ID, their graphics, its tileset.
TEST_F(StringFileTest, MapQueries) {
    // Writes the name both to the live event and to the last entry of the map data, so the two
    // records agree. This relies on AddMapEvent having just appended that entry.
    auto add = [](int32_t id, const std::string& name) -> Game_Event& {
        Game_Event& event = AddMapEvent(id);
        event.definition.name = name;
        g_WorldState.currentMap.mapData.events.back().name = name;
        return event;
    };
    add(1, "Door");
    add(2, "Chest").SetGraphic("chest.png");
    // Must directly follow the adding of "Chest", since back() is whichever event came last.
    // Overlay 2 becomes the third line of the answer; the base graphic is the first.
    g_WorldState.currentMap.events.back().SetOverlayGraphic("lid.png", 2);
    add(3, "A3");
    // The two events sharing ID 3 tell the lookups apart: the name query finds the last (B3), the
    // graphic query the first (A3), which has no graphic and so gives five bare line breaks.
    add(3, "B3").SetGraphic("second.png");
    add(5, "Door");
    add(7, "");
    // The tile query reports this 5 as "<TILE>37", that is, with 32 added.
    add(8, "Tile").tileGraphic = 5;
    g_WorldState.currentMap.tileset.imageFiles[0] = "base.png";
    // Slots 0 and 31 are the two ends of the valid range. An unfilled slot between them gives an
    // empty text, while -1 and 32 give "<<NotFound>>".
    g_WorldState.currentMap.tileset.imageFiles[31] = "last.png";
    g_WorldState.player.SetGraphic("hero.png");
    g_WorldState.player.SetOverlayGraphic("hat.png", 1);
    g_WorldState.player.followers[1].SetGraphic("f2.png");
    struct Query {
        std::string source;
        std::string expected;
    };
    for (const Query& q : std::vector<Query>{
             {"<<GET_MAPEVENT_ID_FROM_NAME>>Chest", "2"},
             {"<<GET_MAPEVENT_ID_FROM_NAME>>Door", "5"},  // a later event of the same name wins
             {"<<GET_MAPEVENT_ID_FROM_NAME>>door", "-1"},
             {"<<GET_MAPEVENT_ID_FROM_NAME>>Nobody", "-1"},
             {"<<GET_MAPEVENT_ID_FROM_NAME>>", "7"},
             {"<<GET_MAPEVENT_NAME_FROM_ID>>5", "Door"},
             {"<<GET_MAPEVENT_NAME_FROM_ID>> 3", "B3"},  // the last event of that ID
             {"<<GET_MAPEVENT_NAME_FROM_ID>>4", "<<NotFound>>"},
             {"<<GET_MAPEVENT_NAME_FROM_ID>>-2", "<<NotFound>>"},
             {"<<GET_TILE_FILENAME>>0", "base.png"},
             {"<<GET_TILE_FILENAME>>31", "last.png"},
             {"<<GET_TILE_FILENAME>>7", ""},
             {"<<GET_TILE_FILENAME>>32", "<<NotFound>>"},
             {"<<GET_TILE_FILENAME>>-1", "<<NotFound>>"},
             {"<<GET_MAPEV_FILENAME>>8", "<TILE>37"},
             {"<<GET_MAPEV_FILENAME>>2", "chest.png\n\nlid.png\n\n\n"},
             {"<<GET_MAPEV_FILENAME>>3", "\n\n\n\n\n"},  // the first event of that ID
             {"<<GET_MAPEV_FILENAME>>4", "<<NotFound>>"},
             {"<<GET_MAPEV_FILENAME>>-2", "hero.png\nhat.png\n\n\n\n"},
             {"<<GET_MAPEV_FILENAME>>-4", "f2.png\n\n\n\n\n"},
             {"<<GET_MAPEV_FILENAME>>-5", "<<NotFound>>"},  // this game holds two followers
         }) {
        EXPECT_EQ(Read(q.source), q.expected) << q.source;
    }
    // Without a map nothing is found.
    g_WorldState.currentMap = CurrentMap();
    // The two lookups fail differently: an ID query answers with -1, a name query with the text
    // "<<NotFound>>".
    EXPECT_EQ(Read("<<GET_MAPEVENT_ID_FROM_NAME>>Door"), "-1");
    EXPECT_EQ(Read("<<GET_MAPEVENT_NAME_FROM_ID>>5"), "<<NotFound>>");
}

// Width queries see a backslash as one narrow character that starts no code.
TEST_F(StringFileTest, WidthQueriesFromAVariable) {
    Set(1, 12345);
    // The count is 9: a, b, \, v, [, 1 and ] take one each, あ takes two, and the line end adds
    // nothing.
    SetS(2, "<<GET_STRING_WIDTH_COUNT>>ab\\v[1]あ\r\n");
    SetS(1, "");
    EventInterpreter context;
    // Built by hand because Run passes a literal; kind 1 takes the query from string variable 2.
    Start(context, {Cmd(kCodeStringOperation, {Str(1), kReadFileOp | 1, Str(2)})});
    Frame(context);
    EXPECT_EQ(S(1), "9");
    // The text after the token is \\abc, with two backslashes, so a width of 4 ends after "ab".
    // When the result is stored, the pair turns into the three-byte token 01 02 01.
    SetS(2, "<<CUT_STRING_WIDTH_COUNT=4>>\\\\abc");
    EventInterpreter cut;
    Start(cut, {Cmd(kCodeStringOperation, {Str(1), kReadFileOp | 1, Str(2)})});
    Frame(cut);
    // Two backslashes and two letters fit; the stored result is expanded again.
    EXPECT_EQ(S(1), std::string("\x01\x02\x01") + "ab");
}

}  // namespace
