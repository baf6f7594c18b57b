// The download service on the main thread: acceptance and refusals, the poll's take-over,
// aborts within 300 ms, and requests dropped at the end of a game.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/system_values.h"
#include "net/download.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/hang_guard.h"
#include "tests/support/local_http_server.h"

namespace {

namespace fs = std::filesystem;

class DownloadServiceTest : public InterpreterTest {
protected:
    LocalHttpServer server;
    // The waiting context's flag: the service writes it only while a live context holds it.
    int32_t& wait = g_InterpreterState.mainInterpreter.downloadWait;

    void SetUp() override {
        InterpreterTest::SetUp();
        g_DownloadRequest = DownloadRequest();
        HttpAnswer silent;
        silent.silent = true;
        server.Answer("/silent", silent);
        HttpAnswer text;
        text.body = "downloaded";
        server.Answer("/text.txt", text);
    }
    void TearDown() override {
        EndDownloads();
        InterpreterTest::TearDown();
    }
    bool Start(const std::string& url, const std::string& target, int32_t variable = 0) {
        return StartDownload(url, target, 0, variable, &wait, 0, "", 1);
    }
    void PollUntilEnded() {
        WaitUntil(
            [] {
                PollDownload();
                return !IsDownloadBusy();
            },
            "the download");
    }
};

// Writing -1 to value 48 cancels a worker stuck on a silent server: the service is free at once,
// and the worker ends and is joined (by the next polls, when the abort's own short wait was not
// enough on a busy machine).
TEST_F(DownloadServiceTest, AbortEndsASilentRequestAndItsWorker) {
    ASSERT_TRUE(Start(server.Url("/silent"), "a.txt"));
    PollDownload();
    // The worker waits on the server's answer, past the HTTP library's start, however slow the
    // machine.
    WaitUntil([this] { return !server.Requests().empty(); }, "the request to the server");
    EXPECT_EQ(g_DownloadRequest.published[5], 0);
    g_InterpreterState.variables.SetNumber(9000048, -1);
    EXPECT_FALSE(IsDownloadBusy());
    EXPECT_EQ(wait, 0);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), -1);
    // Another value written to 48 does nothing; a second abort neither.
    g_InterpreterState.variables.SetNumber(9000048, 1);
    AbortDownload();
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), -1);
    WaitUntil(
        [] {
            PollDownload();
            return !g_DownloadRequest.worker.Running() && !g_DownloadRequest.lingering.Running();
        },
        "the end of the cancelled worker");
    ASSERT_TRUE(Start(server.Url("/text.txt"), "b.txt")) << "the service takes the next request";
    PollUntilEnded();
    EXPECT_EQ(ReadFileText(fs::path(g_ExeFolder) / "b.txt"), "downloaded");
    EXPECT_FALSE(fs::exists(fs::path(g_ExeFolder) / "a.txt"));
}

// The game writes -1 to value 48 after the worker ended but before the poll saw it: nothing is
// cut short, the text is kept and 48 reads 1 from the next poll on; a request of the same frame
// is accepted at once. A failed request so aborted is reported as the poll reports it.
TEST_F(DownloadServiceTest, AbortAfterTheWorkerEndedKeepsTheOutcome) {
    ASSERT_TRUE(Start(server.Url("/text.txt"), "", 3000001));
    PollDownload();
    WaitUntil([] { return g_DownloadRequest.worker.Ended(); }, "the request", 5);
    g_InterpreterState.variables.SetNumber(9000048, -1);
    EXPECT_EQ(wait, 0);
    EXPECT_FALSE(IsDownloadBusy());
    PollDownload();
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000001), "downloaded");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), 1);

    ASSERT_TRUE(Start(server.Url("/text.txt"), "", 3000002));
    WaitUntil([] { return g_DownloadRequest.worker.Ended(); }, "the request", 5);
    AbortDownload();
    ASSERT_TRUE(Start(server.Url("/text.txt"), "", 3000003)) << "the service is free in the same frame";
    EXPECT_TRUE(IsDownloadBusy());
    PollUntilEnded();
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000002), "downloaded");
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000003), "downloaded");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), 1);

    // A target file that cannot be written: the worker leaves its report for the poll.
    fs::create_directories(fs::path(g_ExeFolder) / "taken.txt" / "inside");
    TakeErrorLog();
    ASSERT_TRUE(Start(server.Url("/text.txt"), "taken.txt"));
    WaitUntil([] { return g_DownloadRequest.worker.Ended(); }, "the request", 5);
    AbortDownload();
    EXPECT_FALSE(IsDownloadBusy());
    EXPECT_NE(TakeErrorLog().find("taken.txt"), std::string::npos);
    PollDownload();
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), -1);
}

// A request that ended but was not yet taken over when the game resets is dropped: its text
// never reaches the next game's variable.
TEST_F(DownloadServiceTest, EndOfTheGameDropsEndedAndRunningRequests) {
    ASSERT_TRUE(Start(server.Url("/text.txt"), "", 3000001));
    WaitUntil([] { return g_DownloadRequest.worker.Ended(); }, "the request", 5);
    EndDownloads();
    EXPECT_FALSE(IsDownloadBusy());
    PollDownload();
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000001), "");

    // An answer that never ends: bytes come as long as the end of the game waits, too fast for the
    // HTTP library to see a stall, so a worker that was not cancelled would hold the end until the
    // hang guard stopped the bytes.
    HttpAnswer endless;
    endless.body = std::string(1000000, 'x');
    endless.pieceBytes = 1;
    server.Answer("/endless", endless);
    ASSERT_TRUE(Start(server.Url("/endless"), "", 3000001));
    std::atomic<bool> ended{false};
    std::thread bytes([&] {
        WaitUntil(
            [&] {
                server.ReleasePieces("/endless");
                return ended.load();
            },
            "the end of the game's downloads");
    });
    EndDownloads();
    ended = true;
    bytes.join();
    EXPECT_FALSE(g_DownloadRequest.worker.Running());
    EXPECT_EQ(wait, 0);
}

// The poll stores the text in the next frame, on the main thread, with its codes expanded in
// the requesting context; a malformed code is reported there.
TEST_F(DownloadServiceTest, TextIsConvertedAndExpandedAtThePoll) {
    HttpAnswer coded;
    coded.body = "v1=\\v[1] \\c[99999]";
    server.Answer("/coded.txt", coded);
    Set(1, 77);
    ASSERT_TRUE(StartDownload(server.Url("/coded.txt"), "", 1, 3000002, &wait, 0, "", 1));
    EXPECT_FALSE(StartDownload(server.Url("/text.txt"), "", 1, 3000003, nullptr, 0, "", 1)) << "one at a time";
    PollUntilEnded();
    EXPECT_EQ(wait, 0);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000002).substr(0, 6), "v1=77 ");
    EXPECT_EQ(g_DownloadRequest.published[5], 1);
    EXPECT_EQ(g_DownloadRequest.statusCode, 200);
}

// File names from URLs: refused when they could not be one plain file in the target folder.
TEST_F(DownloadServiceTest, FileNamesFromUrls) {
    struct Case {
        std::string path;  // after the server's address
        std::string target;
        bool accepted;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"/dir/", "", true},             {"/a.txt?x=1/2", "", true},     {"/a%5C..%5Cb", "", true},
        {"/a\\b", "", false},             {"/..", "", false},             {"/a:b", "", false},
        {"/a\x01" "b", "", false},        {"/" + std::string(256, 'n'), "", false},
        {"/" + std::string(255, 'n'), "", true}, {"/a\\b", "named.txt", true}, {"/a:b", "folder/", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TakeErrorLog();
        ASSERT_TRUE(Start(server.Url(c.path), c.target));
        EXPECT_EQ(IsDownloadBusy(), c.accepted) << c.path.substr(0, 20);
        const std::string log = TakeErrorLog();
        EXPECT_EQ(log.find(TranslateMessageUtf8(L"URLにファイル名が指定されていません")) != std::string::npos,
                  !c.accepted)
            << c.path.substr(0, 20) << log;
        EndDownloads();
    }
    EXPECT_TRUE(Start("abc", ""));
    EXPECT_FALSE(IsDownloadBusy());
    EXPECT_EQ(wait, 0);
    PollDownload();
    EXPECT_EQ(g_DownloadRequest.published[5], -1);
}

}  // namespace
