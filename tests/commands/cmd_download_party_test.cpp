/*
 * Runs the download and party commands in interpreter contexts and checks the global state they
 * leave behind. The download half reads the one global request: a command fills it, a worker
 * carries it out, and a poll or an abort ends it and releases the waiting context. Only one
 * request can be active, so a test has to finish or abort its request before the next can be
 * accepted. The party half puts graphic names on the global player and its followers, runs a list
 * for one frame and compares the names in party order. Both halves read the error log to tell a
 * refused command from one that quietly does nothing.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "core/core_state.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "net/download.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/hang_guard.h"

namespace {

// Shows up as stringOnly in the request: 1 when the bit is set, 0 with flags of 0.
constexpr int32_t kModeBit = 0x1;
// Makes the command raise downloadWait in its own context and hand the address of that flag to the
// request, so that the end of the download can clear it.
constexpr int32_t kWaitForDownload = 0x2;

EventCommand Download(int32_t flags, int32_t destination, std::vector<std::string> texts,
                      std::vector<int32_t> options = {}) {
    EventCommand command = Cmd(kCodeDownload, {flags, destination}, 0, std::move(texts));
    // The options follow the arguments that Cmd has already placed, so the first one lands in
    // args[3]. Without options the command keeps its three-argument form.
    command.args.insert(command.args.end(), options.begin(), options.end());
    return command;
}

class DownloadTest : public InterpreterTest {
protected:
    // The global main context outlives each test, so the address of its downloadWait stays valid
    // for as long as a request may hold it.
    EventInterpreter& main = g_InterpreterState.mainInterpreter;

    void SetUp() override {
        InterpreterTest::SetUp();
        g_GameInfo.TextsAreUtf8 = 1;
        SetGameCharset(0);
        // A blank request lets a test take an empty url as proof that nothing was sent.
        g_DownloadRequest = DownloadRequest();
    }
    void TearDown() override {
        // Some tests return while their request is still active, so it is ended here before the
        // fixture below is taken down.
        AbortDownload();
        InterpreterTest::TearDown();
    }

    // Runs one download command in a fresh list of the main context and returns the request.
    const DownloadRequest& Send(const EventCommand& command) {
        Start(main, {command});
        Frame(main);
        // This refers to the global request, not to a copy, so a later Send or abort changes what
        // the caller sees through it.
        return g_DownloadRequest;
    }
    // Waits, without a poll, until the worker of the request has ended (nothing listens on port 1,
    // so each request fails soon).
    void EndedWorker() {
        // The end of the worker does not free the service; that still takes a poll or an abort.
        WaitUntil([] { return g_DownloadRequest.worker.Ended(); }, "the request");
    }
    // Polls as the frames do until the worker's request has been taken over.
    void PollUntilEnded() {
        WaitUntil(
            [] {
                // The poll belongs inside the condition because it is what takes over the result;
                // waiting on IsDownloadBusy alone would not finish the request.
                PollDownload();
                return !IsDownloadBusy();
            },
            "the download");
    }
};

// The context waits for the download; the poll ends it (nothing listens on port 1, so the
// request fails without a report) and lets the list go on.
TEST_F(DownloadTest, WaitingListHoldsUntilThePollEndsTheDownload) {
    Set(1, 42);
    main.eventId = 7;
    main.commonId = -1;
    main.mapId = 4;
    // The flags are 0x1 | 0x2 = 0x3. Variable 1 holds 42, so both texts must reach the request
    // with f42.txt in them.
    Start(main, {Download(kModeBit | kWaitForDownload, Var(9), {"http://localhost:1/f\\v[1].txt", "dl/f\\v[1].txt"}),
                 Op(Var(2), 5, 0, 0, 0)});
    Frame(main);
    const DownloadRequest& request = g_DownloadRequest;
    EXPECT_EQ(request.url, "http://localhost:1/f42.txt");
    EXPECT_EQ(request.targetPathArgument, "dl/f42.txt");
    EXPECT_EQ(request.stringOnly, 1);
    EXPECT_EQ(request.targetVariable, Var(9));
    // The request points at the flag of the very context that ran the command, which is how the
    // poll knows whom to release.
    EXPECT_EQ(request.callerBusyFlag, &main.downloadWait);
    EXPECT_EQ(request.isPost, 0);
    EXPECT_EQ(request.postBody, "");
    EXPECT_EQ(request.convertFromCodePage, 1);
    EXPECT_EQ(request.eventId, 7);
    EXPECT_EQ(request.commonEventId, -1);
    EXPECT_EQ(request.mapId, 4);
    EXPECT_EQ(main.downloadWait, 1);
    EXPECT_TRUE(IsDownloadBusy());
    // The write to variable 2 stands after the download in the same list, so the value 0 shows
    // that the list did not advance.
    Frame(main);
    EXPECT_EQ(Get(2), 0) << "held by the download wait";

    PollUntilEnded();
    EXPECT_EQ(main.downloadWait, 0);
    EXPECT_FALSE(IsDownloadBusy());
    EXPECT_EQ(g_DownloadRequest.published[5], -1);
    EXPECT_EQ(TakeErrorLog(), "") << "a failed connection is told by system value 48 alone";
    // The poll only clears the wait; the remaining command needs another frame to run.
    Frame(main);
    EXPECT_EQ(Get(2), 5);
}

TEST_F(DownloadTest, WithoutTheWaitBitTheListGoesOn) {
    Start(main, {Download(0, 0, {"http://localhost:1/", "x.bin"}), Op(Var(2), 5, 0, 0, 0)});
    Frame(main);
    // Both commands ran in the same frame while the request is still active. The null flag pointer
    // means that its end has no context to release.
    EXPECT_EQ(Get(2), 5);
    EXPECT_EQ(g_DownloadRequest.callerBusyFlag, nullptr);
    EXPECT_EQ(g_DownloadRequest.stringOnly, 0);
    EXPECT_EQ(main.downloadWait, 0);
    EXPECT_TRUE(IsDownloadBusy());
}

// A second download while one runs is refused and reported with the URL as written.
TEST_F(DownloadTest, BusyServiceRefusesTheNextRequest) {
    // If the log held the expanded URL it would end in second/3, so the search for the literal
    // \v[1] tells the two apart.
    Set(1, 3);
    Start(main, {Download(0, 0, {"http://localhost:1/first/", "a.txt"}),
                 Download(0, 0, {"http://localhost:1/second/\\v[1]", "b.txt"})});
    Frame(main);
    // The refused command must leave the active request exactly as the first command filled it.
    EXPECT_EQ(g_DownloadRequest.url, "http://localhost:1/first/");
    EXPECT_EQ(g_DownloadRequest.targetPathArgument, "a.txt");
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"前のインターネット接続が未終了です、以下のURLに接続できませんでした")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("http://localhost:1/second/\\v[1]"), std::string::npos) << log;
    PollUntilEnded();
    TakeErrorLog();
    Send(Download(0, 0, {"http://localhost:1/third/", "c.txt"}));
    EXPECT_EQ(g_DownloadRequest.url, "http://localhost:1/third/") << "a finished download frees the service";
}

// Option bits of args[3]: URL and body conversions, POST and the received-text flag.
TEST_F(DownloadTest, OptionBitsShapeTheRequest) {
    struct Case {
        // Copied to TextsAreUtf8. With 0 the UTF-8 options 0x2 and 0x20 have no effect and the
        // code page is used regardless.
        int utf8;
        std::vector<int32_t> options;  // empty: the command has three arguments
        std::vector<std::string> texts;
        // By default the URL is converted to the game's code page, and 0x2 keeps it in UTF-8. 0x4
        // percent-encodes only the query and keeps its = and & signs: ?q=あ b&c/d becomes
        // ?q=%E3%81%82+b&c%2Fd, while a space in the path stays. With 0x4 alone the code page
        // bytes are encoded, giving %82%A0.
        std::string url;
        // Becomes 1 only when 0x10 is set and the command also has a third text; 0x10 with two
        // texts stays a plain request.
        uint8_t post;
        // 0x20 keeps the body in UTF-8 and 0x40 encodes it, so "k=あ b" becomes k=%E3%81%82+b.
        // Without 0x10 the third text is ignored and the body stays empty.
        std::string body;
        // Compared with convertFromCodePage. 0x100 turns it off only while the game's texts are
        // UTF-8; otherwise it stays 1.
        uint8_t receivedText;
    };
    const std::string sjisA = "\x82\xA0";  // あ in the game's code page
    const std::vector<Case> cases = {
        {1, {}, {"http://localhost:1/あ", "t"}, "http://localhost:1/" + sjisA, 0, "", 1},
        {1, {0x2}, {"http://localhost:1/あ", "t"}, "http://localhost:1/あ", 0, "", 1},
        {0, {0x2}, {"http://localhost:1/あ", "t"}, "http://localhost:1/" + sjisA, 0, "", 1},
        {1,
         {0x2 | 0x4},
         {"http://localhost:1/a b?q=あ b&c/d", "t"},
         "http://localhost:1/a b?q=%E3%81%82+b&c%2Fd",
         0,
         "",
         1},
        {1, {0x4}, {"http://localhost:1/a b?q=あ", "t"}, "http://localhost:1/a b?q=%82%A0", 0, "", 1},
        {1, {0x4}, {"http://localhost:1/a b", "t"}, "http://localhost:1/a b", 0, "", 1},
        {1, {0x10}, {"http://localhost:1/", "t"}, "http://localhost:1/", 0, "", 1},
        {1, {0x10}, {"http://localhost:1/", "t", "k=\\v[1] あ"}, "http://localhost:1/", 1, "k=7 " + sjisA, 1},
        {1, {0x10 | 0x20}, {"http://localhost:1/", "t", "k=あ"}, "http://localhost:1/", 1, "k=あ", 1},
        {0, {0x10 | 0x20}, {"http://localhost:1/", "t", "k=あ"}, "http://localhost:1/", 1, "k=" + sjisA, 1},
        {1, {0x10 | 0x20 | 0x40}, {"http://localhost:1/", "t", "k=あ b"}, "http://localhost:1/", 1, "k=%E3%81%82+b", 1},
        {1, {0x20 | 0x40}, {"http://localhost:1/", "t", "k=あ"}, "http://localhost:1/", 0, "", 1},
        {1, {0x100}, {"http://localhost:1/", "t"}, "http://localhost:1/", 0, "", 0},
        {0, {0x100}, {"http://localhost:1/", "t"}, "http://localhost:1/", 0, "", 1},
    };
    Set(1, 7);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Set before the command runs, because the conversions are already done in the request
        // that Send returns.
        g_GameInfo.TextsAreUtf8 = c.utf8;
        const DownloadRequest& request = Send(Download(0, 0, c.texts, c.options));
        EXPECT_EQ(request.url, c.url) << i;
        EXPECT_EQ(request.isPost, c.post) << i;
        EXPECT_EQ(request.postBody, c.body) << i;
        EXPECT_EQ(request.convertFromCodePage, c.receivedText) << i;
        // The abort waits only a moment for its worker, and one that is still starting (a busy
        // machine, the HTTP library's first use) would leave the next case refused.
        EndedWorker();
        AbortDownload();
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DownloadTest, DestinationFormsAndTargets) {
    // A common event's self variable is made absolute for the running common event.
    main.commonId = 3;
    // A typed backslash, as the string input keeps it, comes back as one backslash.
    g_InterpreterState.variables.SetString(Str(1), nullptr,
                                           "dir\x01\x02\x01"
                                           "file.txt");
    // 1600005 in common event 3 becomes 15000000 + 3 * 100 + 5 = 15000305. The stored literal is
    // split in two because a hex escape takes every hex digit that follows, and the f of "file"
    // would be read as one.
    Send(Download(0, 1600005, {"http://localhost:1/", "\\s[1]"}));
    EXPECT_EQ(g_DownloadRequest.targetVariable, 15000305);
    EXPECT_EQ(g_DownloadRequest.targetPathArgument, "dir\\file.txt") << "the target's codes are decoded";
    EXPECT_EQ(g_DownloadRequest.commonEventId, 3);
    // Nothing listens on port 1: let the request end before the abort, which must still free the service.
    EndedWorker();
    AbortDownload();
    // An empty target keeps the download for the variable alone.
    Send(Download(0, Str(2), {"http://localhost:1/", ""}));
    // Being busy here also shows that the abort just before freed the service, or this command
    // would have been refused.
    EXPECT_TRUE(IsDownloadBusy());
    EXPECT_EQ(g_DownloadRequest.targetVariable, Str(2));
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DownloadTest, DestinationMinusFourSendsNothing) {
    // The wait bit, the option and a target that would otherwise be refused are all given, so the
    // checks show that -4 ends the command before any of them counts.
    Send(Download(kWaitForDownload, -4, {"http://localhost:1/", "../outside.txt"}, {0x10}));
    EXPECT_FALSE(IsDownloadBusy());
    EXPECT_EQ(g_DownloadRequest.url, "");
    EXPECT_EQ(main.downloadWait, 0);
    EXPECT_EQ(TakeErrorLog(), "") << "not even an unsafe target is looked at";
}

TEST_F(DownloadTest, TargetsOutsideTheGameFolderAreRefused) {
    TempFolder outside;
    // The link lies inside the game folder but leads out of it. "Out/x.txt" therefore looks
    // harmless as text and has to be refused by where it resolves, and in "Out\New\x.txt" even
    // though the folder New does not exist.
    std::filesystem::create_directory_symlink(outside.path(), g_ExeFolder + "Out");
    // "a/../../x.txt" enters one folder and climbs two, so it ends above the game folder. "./x"
    // and "100%" do not climb at all and are refused with the same message.
    for (const std::string target : {"../x.txt", "a/../../x.txt", "/etc/x", "C:\\x.txt", "a:b", "\\\\\\\\server\\\\x",
                                     "./x", "100%", "Out/x.txt", "Out\\New\\x.txt"}) {
        Start(main, {Download(kWaitForDownload, 0, {"http://localhost:1/", target}), Op(Var(2), 1, 0, 0, 0)});
        // Variable 2 keeps the 1 of the previous pass, so it is cleared before each frame to show
        // that this pass reached the second command.
        Set(2, 0);
        Frame(main);
        EXPECT_FALSE(IsDownloadBusy()) << target;
        EXPECT_EQ(main.downloadWait, 0) << target;
        EXPECT_EQ(Get(2), 1) << target << ": the command finishes";
        const std::string log = TakeErrorLog();
        EXPECT_NE(log.find(TranslateMessageUtf8(
                      L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)")),
                  std::string::npos)
            << target;
    }
    // Checked after the loop, because a single accepted target would have left its URL here.
    EXPECT_EQ(g_DownloadRequest.url, "");
}

// The waiting context may be gone by the time the download ends: the service must not write
// into it, and an abort lets a waiting context go on.
TEST_F(DownloadTest, EndedWaitingContextIsNotWrittenAndAbortReleasesTheWait) {
    // The caller is on the heap so that it can be destroyed, together with the child that waits,
    // while the request is still active.
    auto caller = std::make_unique<EventInterpreter>();
    caller->children.emplace_back();
    EventInterpreter& child = caller->children[0];
    Start(child, {Download(kWaitForDownload, 0, {"http://localhost:1/", "a.txt"})});
    Frame(child);
    EXPECT_EQ(child.downloadWait, 1);
    // Destroys the flag that the request was given before any poll can clear it. From here on the
    // reference child dangles and must not be used.
    caller.reset();
    PollUntilEnded();  // ASan catches a write into the destroyed child
    EXPECT_FALSE(IsDownloadBusy());
    TakeErrorLog();

    Start(main, {Download(kWaitForDownload, 0, {"http://localhost:1/", "a.txt"}), Op(Var(2), 5, 0, 0, 0)});
    Frame(main);
    EXPECT_EQ(main.downloadWait, 1);
    // Unlike the normal end, an abort clears the wait itself, with no poll in between.
    AbortDownload();
    EXPECT_EQ(main.downloadWait, 0);
    EXPECT_EQ(g_DownloadRequest.published[5], -1) << "at once";
    // Slot 5 was already -1 after the abort; slots 0 and 1 are checked after this further poll.
    PollDownload();
    EXPECT_EQ(g_DownloadRequest.published[0], -1);
    EXPECT_EQ(g_DownloadRequest.published[1], -1);
    Frame(main);
    EXPECT_EQ(Get(2), 5);
}

// ---- Party -----------------------------------------------------------------------------------

constexpr int32_t kFromVariable = 0x100;

EventCommand Party(int operation, int sub, int32_t member, const std::string& graphic = "", int32_t flags = 0,
                   int32_t variable = 0) {
    // The operation takes the low four bits, the sub-operation the next four, and the flags start
    // above them. Party(4, 5, 0) packs to 0x54, and operation 2 with kFromVariable to 0x102. A
    // sub-operation above 15 would run into the flag bits.
    return Cmd(kCodePartyOperation, {operation | (sub << 4) | flags, member, variable}, 0, {graphic});
}

class PartyTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // A new player has default followers, positions and shadow fields, which later checks for
        // 0 rely on.
        g_WorldState.player = Game_Player();
    }

    void Run(std::vector<EventCommand> list) {
        EventInterpreter context;
        Start(context, std::move(list));
        // One frame is enough for a whole list of party commands, since none of them waits.
        Frame(context);
    }

    // Sets the six graphics; "" leaves a member empty.
    void SetParty(const std::vector<std::string>& names) {
        g_WorldState.player.SetGraphic(names[0]);
        // Member 1 is the player and member n is followers[n - 2]. The call needs six names and at
        // least five followers, so a shortened party has to be set up by hand.
        for (size_t i = 1; i < 6; ++i) g_WorldState.player.followers[i - 1].SetGraphic(names[i]);
    }
    std::vector<std::string> PartyNames() {
        std::vector<std::string> names{g_WorldState.player.graphicName};
        for (const Game_Character& follower : g_WorldState.player.followers) names.push_back(follower.graphicName);
        return names;
    }
};

TEST_F(PartyTest, MemberGraphicOperations) {
    using Names = std::vector<std::string>;
    struct Case {
        Names before;
        EventCommand command;
        Names after;
    };
    // Operation 0 empties a member without closing the gap. Operation 1 inserts and pushes the
    // rest back, so N at member 2 turns P A B C D E into P N A B C D and E drops out. Operation 2
    // replaces one member, and operation 3 empties every member whose graphic matches. Operation 4
    // works on the whole group: sub 0 closes the gaps in order and sub 1 empties all six.
    const std::vector<Case> cases = {
        {{"P", "A", "B", "C", "D", "E"}, Party(0, 0, 1), {"", "A", "B", "C", "D", "E"}},
        {{"P", "A", "B", "C", "D", "E"}, Party(0, 0, 6), {"P", "A", "B", "C", "D", ""}},
        {{"P", "A", "B", "C", "D", "E"}, Party(1, 0, 2, "N"), {"P", "N", "A", "B", "C", "D"}},
        {{"P", "A", "B", "C", "D", "E"}, Party(1, 0, 6, "N"), {"P", "A", "B", "C", "D", "N"}},
        {{"P", "A", "", "", "", ""}, Party(2, 0, 3, "N"), {"P", "A", "N", "", "", ""}},
        {{"P", "A", "P", "B", "P", ""}, Party(3, 0, 0, "P"), {"", "A", "", "B", "", ""}},
        {{"P", "", "Q", "", "R", ""}, Party(4, 0, 0), {"P", "Q", "R", "", "", ""}},
        {{"", "", "", "", "", "Z"}, Party(4, 0, 0), {"Z", "", "", "", "", ""}},
        {{"P", "A", "B", "C", "D", "E"}, Party(4, 1, 0), {"", "", "", "", "", ""}},
        // Escaped backslashes become one backslash, and so does each doubled one.
        {{"P", "", "", "", "", ""},
         Party(2, 0, 1,
               "a\x01\x02\x01"
               "b\\\\c\\d"),
         {"a\\b\\c\\d", "", "", "", "", ""}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SetParty(cases[i].before);
        Run({cases[i].command});
        EXPECT_EQ(PartyNames(), cases[i].after) << i;
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(PartyTest, MemberNumberFromVariableAndGraphicFromStringVariable) {
    SetParty({"P", "A", "B", "", "", ""});
    Set(1, 2);
    g_InterpreterState.variables.SetString(Str(4), nullptr, "FromVar");
    // Variable 1 holds 2, so member 2 is replaced. The flag makes the graphic come from string
    // variable 4, and the text "unused" must not appear.
    Run({Party(2, 0, Var(1), "unused", kFromVariable, Str(4))});
    EXPECT_EQ(PartyNames(), (std::vector<std::string>{"P", "FromVar", "B", "", "", ""}));
    // A numeric variable names the string variable by its value.
    Set(3, Str(4));
    g_InterpreterState.variables.SetString(Str(4), nullptr, "Indirect");
    // The member is a plain 3 although the flag is set, so small numbers are still taken as they
    // are. Only the graphic takes the extra step, from the value of variable 3 to the string
    // variable it names.
    Run({Party(2, 0, 3, "unused", kFromVariable, Var(3))});
    EXPECT_EQ(PartyNames()[2], "Indirect");
}

TEST_F(PartyTest, MemberNumbersOutsideOneToSixAreReported) {
    const std::vector<std::string> party{"P", "A", "B", "C", "D", "E"};
    struct Case {
        int32_t member;
        const wchar_t* line1;
        const wchar_t* line2;
    };
    // Negative numbers share the message for 0, which is why -3 expects the same two lines.
    for (const Case& c : {Case{0, L"キャラ操作エラー：「0」人目以下の値が指定されました",
                               L"この指定は「1」人目以上でなければなりません"},
                          Case{-3, L"キャラ操作エラー：「0」人目以下の値が指定されました",
                               L"この指定は「1」人目以上でなければなりません"},
                          Case{7, L"キャラ操作エラー：「7」人目以上の値が指定されました",
                               L"この指定は「6」人目以下でなければなりません"}}) {
        // Operations 0 to 2 are the ones that use the member number, and a refusal must leave the
        // party unchanged in each.
        for (int operation = 0; operation <= 2; ++operation) {
            SetParty(party);
            Run({Party(operation, 0, c.member, "N")});
            EXPECT_EQ(PartyNames(), party) << c.member << " " << operation;
            const std::string log = TakeErrorLog();
            EXPECT_NE(log.find(TranslateMessageUtf8(c.line1)), std::string::npos) << log;
            EXPECT_NE(log.find(TranslateMessageUtf8(c.line2)), std::string::npos) << log;
        }
    }
    // Operations without a member number take none.
    SetParty(party);
    // The 99 would be out of range for a member, but operation 3 searches by name and must not
    // report it.
    Run({Party(3, 0, 99, "A")});
    EXPECT_EQ(PartyNames()[1], "");
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(PartyTest, GroupOperations) {
    SetParty({"P", "A", "", "C", "", ""});
    // Sub 5 makes the hero and every follower fully transparent, including members without a
    // graphic, and sub 6 brings them all back to 255.
    Run({Party(4, 5, 0)});
    EXPECT_EQ(g_WorldState.player.opacity, 0);
    for (const Game_Character& follower : g_WorldState.player.followers) EXPECT_EQ(follower.opacity, 0);
    Run({Party(4, 6, 0)});
    EXPECT_EQ(g_WorldState.player.opacity, 255);
    for (const Game_Character& follower : g_WorldState.player.followers) EXPECT_EQ(follower.opacity, 255);

    g_CoreState.systemState.partyNames = {"old"};
    // Sub 7 replaces the saved list with all six names and keeps the empty ones, so that positions
    // survive a later restore.
    Run({Party(4, 7, 0)});
    EXPECT_EQ(g_CoreState.systemState.partyNames, (std::vector<std::string>{"P", "A", "", "C", "", ""}));
    SetParty({"X", "X", "X", "X", "X", "X"});
    g_CoreState.systemState.partyNames = {"S1", "", "S3"};
    // Sub 8 restores from the saved list. Only three names are saved, so members 4 to 6 must be
    // emptied instead of keeping their X.
    Run({Party(4, 8, 0)});
    EXPECT_EQ(PartyNames(), (std::vector<std::string>{"S1", "", "S3", "", "", ""})) << "empty beyond the list";

    // Hiding comes first, so that the following sub 9 has a 0 to change back to 1.
    Run({Party(4, 10, 0)});
    EXPECT_EQ(g_CoreState.systemState.followersShown, 0);
    Run({Party(4, 9, 0)});
    EXPECT_EQ(g_CoreState.systemState.followersShown, 1);
}

// Whatever the operation, and even when its member number is refused, every follower's mark is
// reset and the party value copied in; the player's own fields are left alone.
TEST_F(PartyTest, EveryRunResetsTheFollowersPartyFields) {
    g_CoreState.systemState.heroShadowIndex = 7;
    g_WorldState.player.loadedShadowIndex = 12;
    // The first command is refused for member 0 and the second is valid. The fields are spoiled
    // again before each one, so each run has to do the reset by itself.
    for (const EventCommand& command : {Party(0, 0, 0), Party(4, 9, 0)}) {
        for (Game_Character& follower : g_WorldState.player.followers) {
            follower.loadedShadowIndex = 12;
            follower.shadowIndex.at(0) = 0;
        }
        Run({command});
        for (const Game_Character& follower : g_WorldState.player.followers) {
            EXPECT_EQ(follower.loadedShadowIndex, -1);
            EXPECT_EQ(follower.shadowIndex.at(0), 7);
        }
    }
    // The player started with the same 12 as the followers, so a reset that included the player
    // would show here.
    EXPECT_EQ(g_WorldState.player.loadedShadowIndex, 12);
    EXPECT_EQ(g_WorldState.player.shadowIndex.at(0), 0);
    EXPECT_NE(TakeErrorLog(), "") << "member 0 was reported";
}

TEST_F(PartyTest, FollowerGroupingAndGathering) {
    // The 9 is only a value other than 0, which makes the reset visible; it is set again before
    // sub 4 because both orders clear it.
    g_WorldState.player.formationDirection = 9;
    Run({Party(4, 3, 0)});
    EXPECT_EQ(g_WorldState.player.formationMove, 1);
    EXPECT_EQ(g_WorldState.player.formationDirection, 0);
    g_WorldState.player.formationDirection = 9;
    Run({Party(4, 4, 0)});
    EXPECT_EQ(g_WorldState.player.formationMove, 0);
    EXPECT_EQ(g_WorldState.player.formationDirection, 0);
    g_WorldState.player.x = 12;
    // Confirms that the followers did not move along with the hero, so the 12 found afterwards
    // must come from the gathering.
    EXPECT_EQ(g_WorldState.player.followers[0].x, 0);
    Run({Party(4, 2, 0)});
    // Gathered: every follower on the hero's cell, the step history refilled.
    for (const Game_Character& follower : g_WorldState.player.followers) EXPECT_EQ(follower.x, 12);
    EXPECT_EQ(g_WorldState.player.moveHistory.size(), 100u);
}

// The party is drawn from the player's followers, which a game may hold fewer of.
TEST_F(PartyTest, MissingFollowersAreSkipped) {
    g_WorldState.player.followers.resize(2);
    g_WorldState.player.SetGraphic("P");
    g_WorldState.player.followers[0].SetGraphic("A");
    // With two followers the party has three members. Inserting N at 1 gives N, P, A; replacing
    // member 6 finds no follower and does nothing; closing gaps changes nothing. The saved list is
    // still six long, padded with empty names.
    Run({Party(1, 0, 1, "N"), Party(2, 0, 6, "Z"), Party(4, 0, 0), Party(4, 7, 0)});
    EXPECT_EQ(g_WorldState.player.graphicName, "N");
    EXPECT_EQ(g_WorldState.player.followers[0].graphicName, "P");
    EXPECT_EQ(g_WorldState.player.followers[1].graphicName, "A");
    EXPECT_EQ(g_CoreState.systemState.partyNames, (std::vector<std::string>{"N", "P", "A", "", "", ""}));
}

}  // namespace
