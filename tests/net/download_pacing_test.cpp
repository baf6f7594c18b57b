// How downloads pace themselves and what their progress values read: the main thread's pause
// before a request that follows others within 30 seconds, the worker's pause after the body, and
// the rate, elapsed and remaining seconds a game reads while a slow answer arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fstream>
#include <set>

#include "platform/clock.h"
#include "core/process_settings.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "net/download.h"
#include "net/download_job.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/hang_guard.h"
#include "tests/support/local_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The calling thread's time asleep or waiting on others since its making: the wall time less the
// time it ran and the time it waited for a processor, as the kernel's scheduler counts them
// (/proc/thread-self/schedstat). A busy machine lengthens a paced wait's wall time, not this.
class BlockedTime {
public:
    BlockedTime() : start_(Clock::now()), counted_(ScheduledNs()) {}
    int Milliseconds() const {
        const int64_t wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
        return static_cast<int>((wallNs - (ScheduledNs() - counted_)) / 1000000);
    }

private:
    // Nanoseconds on a processor plus nanoseconds waiting in its run queue.
    static int64_t ScheduledNs() {
        std::ifstream file("/proc/thread-self/schedstat");
        int64_t running = 0, waiting = 0;
        file >> running >> waiting;
        return running + waiting;
    }
    Clock::time_point start_;
    int64_t counted_;
};

// The shortest of up to three runs is held to the wait's upper bound, in blocked time: a busy
// machine still delays the server's thread that the request waits on. `run(took)` makes one run
// and sets the milliseconds it was blocked.
template <typename Run>
void ExpectShortestBelow(int boundMs, Run run) {
    int shortest = INT_MAX;
    for (int attempt = 0; attempt < 3 && shortest >= boundMs; ++attempt) {
        int took = INT_MAX;
        run(took);
        if (::testing::Test::HasFatalFailure()) return;
        shortest = std::min(shortest, took);
    }
    EXPECT_LT(shortest, boundMs);
}

// Request times one second inside and one second outside the 30-second window, so that a second
// ticking over during the test changes no answer.
std::array<int32_t, 7> RequestSeconds(const std::set<int>& recentSlots) {
    const int32_t now = GetMilliseconds() / 1000;
    std::array<int32_t, 7> seconds{};
    for (int slot = 0; slot < 7; ++slot) seconds[slot] = recentSlots.count(slot) ? now - 29 : now - 31;
    return seconds;
}

class DownloadPacingTest : public InterpreterTest {
protected:
    LocalHttpServer server;
    TempFolder folder;
    std::string savedExeFolder = g_ExeFolder;
    int32_t& wait = g_InterpreterState.mainInterpreter.downloadWait;

    void SetUp() override {
        InterpreterTest::SetUp();
        g_ExeFolder = folder.path().string() + "/";
        g_DownloadRequest = DownloadRequest();
        HttpAnswer text;
        text.body = "downloaded";
        server.Answer("/text.txt", text);
    }
    void TearDown() override {
        EndDownloads();
        g_ExeFolder = savedExeFolder;
        InterpreterTest::TearDown();
    }
    // The same server by address: not "localhost", so the request is paced.
    std::string RemoteUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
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

// The slots move one place older before they are tested: a request made `k` requests ago sits in
// slot k. Slots 1 and 2 cost 200 ms each, slot 3 nothing, slots 4 to 6 a second each.
TEST_F(DownloadPacingTest, StartWaitsForEachRecentRequestBeforeTheWorkerStarts) {
    struct Case {
        std::set<int> recentBeforeTheShift;
        int waitMs;
    };
    const Case cases[] = {
        {{}, 0}, {{0}, 200}, {{2}, 0}, {{1, 3}, 1200}, {{5}, 1000}, {{6}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "recent slots " << testing::PrintToString(c.recentBeforeTheShift));
        ASSERT_NO_FATAL_FAILURE(ExpectShortestBelow(c.waitMs + 150, [&](int& took) {
            g_DownloadRequest = DownloadRequest();
            g_DownloadRequest.requestSeconds = RequestSeconds(c.recentBeforeTheShift);
            const int32_t now = GetMilliseconds() / 1000;
            const Clock::time_point start = Clock::now();
            const BlockedTime blocked;
            ASSERT_TRUE(StartDownload(RemoteUrl("/text.txt"), "", 1, 3000002, &wait, 0, "", 1));
            took = blocked.Milliseconds();
            EXPECT_GE(ElapsedMs(start), c.waitMs - 5);
            EXPECT_GE(g_DownloadRequest.requestSeconds[0], now) << "this request enters slot 0";
            EndDownloads();
        }));
    }
    // A request to "localhost" neither waits nor enters the slots.
    ExpectShortestBelow(150, [&](int& took) {
        g_DownloadRequest = DownloadRequest();
        g_DownloadRequest.requestSeconds = RequestSeconds({0, 1, 2, 3, 4, 5, 6});
        const std::array<int32_t, 7> before = g_DownloadRequest.requestSeconds;
        const BlockedTime blocked;
        ASSERT_TRUE(StartDownload(server.Url("/text.txt"), "", 1, 3000002, &wait, 0, "", 1));
        took = blocked.Milliseconds();
        EXPECT_EQ(g_DownloadRequest.requestSeconds, before);
        EndDownloads();
    });
}

// The worker always pauses 500 ms before the body; after it, a paced request pauses 900 ms more,
// plus 100, 100, 300, 400 and 500 ms for recent slots 1, 2, 4, 5 and 6.
TEST_F(DownloadPacingTest, WorkerWaitsAfterTheBodyByTheRecentRequests) {
    struct Case {
        bool local;
        std::set<int> recentSlots;  // as the job holds them, after the shift
        int waitMs;
    };
    const Case cases[] = {
        {true, {1, 2, 4, 5, 6}, 500}, {false, {}, 1400},  {false, {3}, 1400},
        {false, {1, 2}, 1600},        {false, {4}, 1700}, {false, {5, 6}, 2300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.local ? "local, " : "") << "recent slots "
                                        << testing::PrintToString(c.recentSlots));
        ExpectShortestBelow(c.waitMs + 150, [&](int& took) {
            DownloadJob job;
            job.http.url = RemoteUrl("/text.txt");
            job.http.userAgent = "test";
            job.http.proxyMode = HttpProxyMode::Direct;
            job.isLocal = c.local;
            job.keepText = 1;
            job.stringOnly = 1;
            job.gameFolder = g_ExeFolder;
            job.requestSeconds = RequestSeconds(c.recentSlots);
            const Clock::time_point start = Clock::now();
            const BlockedTime blocked;
            RunDownload(job);
            took = blocked.Milliseconds();
            EXPECT_EQ(job.result.load(), 1);
            EXPECT_EQ(job.body.bytes(), "downloaded");
            EXPECT_GE(ElapsedMs(start), c.waitMs - 5);
        });
    }
}

// Values 45 to 47 follow the bytes as they arrive: the average rate since the start, the whole
// seconds as of the last piece, and the seconds left at that rate (0 when no length is announced).
// Each piece goes once the test has checked the values of the bytes before it; the last one not
// before two seconds after the request, so that its seconds read at least 2 however fast it runs.
TEST_F(DownloadPacingTest, RateElapsedAndRemainingSecondsFollowASlowAnswer) {
    constexpr int kPieces = 4, kPieceBytes = 1000, kLastPieceAfterMs = 2000;
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "no length");
        g_DownloadRequest = DownloadRequest();
        HttpAnswer slow;
        slow.body = std::string(kPieces * kPieceBytes, 'x');
        slow.pieceBytes = kPieceBytes;
        slow.noLength = !announced;
        server.Answer("/slow.bin", slow);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(StartDownload(server.Url("/slow.bin"), "", 1, 3000002, &wait, 0, "", 1));
        const int requested = GetMilliseconds();
        // The worker publishes the four values one by one: a set is checked once two polls agree.
        std::array<int32_t, 4> last{-1, -1, -1, -1};
        int seenRemaining = 0, lastElapsed = 0, released = 0;
        WaitUntil(
            [&] {
                if (!IsDownloadBusy()) return true;
                PollDownload();
                const std::array<int32_t, 4> v = {g_InterpreterState.variables.GetNumber(9000043),
                                                  g_InterpreterState.variables.GetNumber(9000045),
                                                  g_InterpreterState.variables.GetNumber(9000046),
                                                  g_InterpreterState.variables.GetNumber(9000047)};
                const auto [received, rate, elapsed, remaining] = v;
                EXPECT_GE(elapsed, lastElapsed);
                lastElapsed = elapsed;
                if (v == last) {
                    EXPECT_EQ(rate, received / std::max(elapsed, 1)) << received << " bytes in " << elapsed << " s";
                    EXPECT_EQ(remaining, announced && received > 0 ? (4000 - received) / std::max(rate, 1) : 0)
                        << received << " bytes at " << rate << " per second";
                    seenRemaining = std::max(seenRemaining, remaining);
                    const bool lastPiece = released == kPieces - 1;
                    if (received == released * kPieceBytes && released < kPieces &&
                        (!lastPiece || GetMilliseconds() - requested >= kLastPieceAfterMs)) {
                        server.ReleasePieces("/slow.bin");
                        ++released;
                    }
                }
                last = v;
                return false;
            },
            "the slow answer");
        // Whole seconds counted from the request, not in another unit nor from another moment:
        // never fewer than the test held the last piece back, never more than it saw pass.
        const int64_t secondsTaken = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000048), 1);
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000043), 4000);
        const int32_t seconds = g_InterpreterState.variables.GetNumber(9000046);
        EXPECT_GE(seconds, kLastPieceAfterMs / 1000);
        EXPECT_LE(seconds, secondsTaken);
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000045), 4000 / std::max(seconds, 1));
        EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000047), 0);
        if (announced) {
            EXPECT_GE(seenRemaining, 1) << "some time was left while it ran";
        }
    }
}

}  // namespace
