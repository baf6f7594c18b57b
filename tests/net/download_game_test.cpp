// The network command in whole games against our local server: GET and POST into files and
// string variables, the progress values frame by frame, the proxy of "Game.ini", HTTPS, and
// aborts by the game and by its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kStringOnly = 0x1, kWait = 0x2;
constexpr int32_t kPost = 0x10;

EventCommand Download(int32_t flags, int32_t destination, std::vector<std::string> texts, int32_t options = 0) {
    return Code(kCodeDownload, {flags, destination, options}, 0, std::move(texts));
}
EventCommand AppendToString(int n, const std::string& text) {
    return MakeCommand({kCodeStringOperation, StringVariable(n), 0x100, 0}, {text});
}
EventCommand SetSystemValue(int n, int32_t value) {
    return Code(kCodeVariableOperation, {kSystemValue + n, value, 0, 0});
}

// The file into which SampleUntil writes the samples so far, each frame.
constexpr const char* kSamplesFile = "samples.txt";

// Appends `sample` to string variable 1 in the frame of the command before, then once each frame
// until system value `n` compares as asked, however slow the machine, and writes the samples so
// far into kSamplesFile each frame, for the test to release the server's pieces by what the game
// has read. 3,600 frames of waiting end the loop with a timeout among the samples (a guard
// against a hang), so that a lost answer fails the test instead of hanging it.
void SampleUntil(std::vector<EventCommand>& commands, const std::string& sample, int n, Comparison comparison,
                 int32_t value) {
    commands.push_back(AppendToString(1, sample));
    commands.push_back(SetVariable(1, 0));
    commands.push_back(Code(kCodeLoopStart));
    for (EventCommand command :
         {WriteStringToFile(1, kSamplesFile), Wait(1), AppendToString(1, sample),
          CalculateVariable(1, NumberVariable(1), kAdd, 1),
          MakeCommand({kCodeVariableCondition, 1, kSystemValue + n, value, comparison}), Code(kCodeCase, {1})})
        commands.push_back(Indented(command, 1));
    commands.push_back(Code(kCodeBreakLoop, {}, 2));
    commands.push_back(Code(kCodeBranchEnd, {}, 1));
    Append(commands,
           If(1, 3600, kGreaterOrEqual, 1,
              {AppendToString(1, "timeout: 3,600 frames without the end (a hang guard)"), Code(kCodeBreakLoop)}));
    commands.push_back(Code(kCodeLoopEnd));
}

// One frame's sample of values 48, 43 and 44.
struct ProgressSample {
    int running = 0, received = 0, total = 0;
};

// The samples "48,43,44;" of `text`, its last unfinished one left out; false at one that does
// not read as three numbers.
bool ReadProgressSamples(const std::string& text, std::vector<ProgressSample>& samples) {
    std::stringstream frames(text.substr(0, text.rfind(';') + 1));
    for (std::string frame; std::getline(frames, frame, ';');) {
        ProgressSample sample;
        if (std::sscanf(frame.c_str(), "%d,%d,%d", &sample.running, &sample.received, &sample.total) != 3) return false;
        samples.push_back(sample);
    }
    return true;
}

// The frames in which the download ran with `bytes` received.
int FramesRunningAt(const std::vector<ProgressSample>& samples, int bytes) {
    return static_cast<int>(std::count_if(samples.begin(), samples.end(), [&](const ProgressSample& sample) {
        return sample.running == 0 && sample.received == bytes;
    }));
}

HttpAnswer Body(const std::string& body) {
    HttpAnswer answer;
    answer.body = body;
    return answer;
}

class DownloadGame : public ::testing::Test {
protected:
    TempFolder folder;
    LocalHttpServer server;

    std::string Run(std::vector<EventCommand> commands, const std::string& result, PlayerOptions options = {}) {
        EXPECT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(commands), result)));
        for (const auto& [name, text] : settings) WriteFileText(folder.path() / name, text);
        RunToTheEnd(folder.path(), options, 0);
        return ReadResult(folder.path());
    }
    std::vector<std::pair<std::string, std::string>> settings;
};

// GET into a folder target and into a named file, the text into string variables with its text
// codes expanded, the file byte for byte; the request names the player.
TEST_F(DownloadGame, GetIntoFilesAndStringVariables) {
    server.Answer("/files/hello.txt", Body("Hello \\v[1]"));
    server.Answer("/files/data.bin", Body(std::string("a\0b\xFF", 4)));
    const std::string result =
        Run({SetVariable(1, 5), Download(kWait, StringVariable(1), {server.Url("/files/hello.txt"), "dl/"}, 0x100),
             Download(kWait, StringVariable(2), {server.Url("/files/data.bin?x=1"), "dl\\\\sub\\\\copy.bin"}, 0x100),
             Download(kWait | kStringOnly, StringVariable(3), {server.Url("/files/hello.txt"), ""}, 0x100)},
            "\\s[1]|\\s[2]|\\s[3]|\\sys[48]|\\sys[51]|\\sys[43]|\\sys[44]");
    EXPECT_EQ(result, "Hello 5|a|Hello 5|1|200|11|11");
    EXPECT_EQ(ReadFileText(folder.path() / "dl/hello.txt"), "Hello \\v[1]");
    EXPECT_EQ(ReadFileText(folder.path() / "dl/sub/copy.bin"), std::string("a\0b\xFF", 4));
    EXPECT_FALSE(fs::exists(folder.path() / "hello.txt")) << "a string-only request writes no file";
    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].target, "/files/data.bin?x=1");
    for (const ReceivedRequest& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.Header("User-Agent"), "ZANT RPG EDITOR");
        EXPECT_EQ(request.Header("Accept-Encoding"), "") << "answers are stored as sent";
    }
}

// POST with the content type between its delimiters; line breaks in that type smuggle no header.
TEST_F(DownloadGame, PostSendsTheBodyWithItsContentType) {
    server.Answer("/post", Body("thanks"));
    const std::string result =
        Run({Download(kWait | kStringOnly, StringVariable(1),
                      {server.Url("/post"), "", "<<CONTENT>>text/plain<<CONTENT_END>>hello"}, kPost | 0x20 | 0x100),
             Download(kWait | kStringOnly, StringVariable(2),
                      {server.Url("/post"), "", "<<CONTENT>>text/plain\r\nX-Smuggled: 1<<CONTENT_END>>x"},
                      kPost | 0x20 | 0x100),
             Download(kWait | kStringOnly, StringVariable(3), {server.Url("/post"), "", "a=1&b=2"},
                      kPost | 0x20 | 0x100)},
            "\\s[1]|\\s[2]|\\s[3]");
    EXPECT_EQ(result, "thanks|thanks|thanks");
    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "hello");
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
    EXPECT_EQ(requests[1].Header("X-Smuggled"), "");
    EXPECT_EQ(requests[1].Header("Content-Type"), "text/plainX-Smuggled: 1");
    EXPECT_EQ(requests[2].body, "a=1&b=2");
    EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
}

// The address, the target and the body are sent as written: only their value codes are replaced,
// and marks that a shown text would turn into display codes stay.
TEST_F(DownloadGame, TextsKeepTheirMarksAndTakeTheirValues) {
    server.Answer("/echo", Body("ok"));
    const std::string result =
        Run({SetVariable(1, 7),
             Download(kWait, StringVariable(1),
                      {server.Url("/echo") + "?q=<L>\\v[1]", "dl/got<C>\\v[1].txt", "a\\b <R> \\c[2] \\v[1]\r\nend"},
                      kPost | 0x4 | 0x20 | 0x100)},
            "\\s[1]");
    EXPECT_EQ(result, "ok");
    EXPECT_EQ(ReadFileText(folder.path() / "dl/got<C>7.txt"), "ok");
    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/echo?q=%3CL%3E7");
    EXPECT_EQ(requests[0].body, "a\\b <R> \\c[2] 7\r\nend");
}

// Values 48, 43 and 44 as the game reads them each frame of a slow answer: running with the
// bytes growing towards the announced total, then finished. The server sends each piece once the
// game has read the bytes before it for a few frames, so every piece is seen apart on any machine.
TEST_F(DownloadGame, ProgressValuesFrameByFrame) {
    constexpr int kPieces = 4, kPieceBytes = 1000, kHoldFrames = 5;
    HttpAnswer slow = Body(std::string(kPieces * kPieceBytes, 'x'));
    slow.pieceBytes = kPieceBytes;
    server.Answer("/slow.bin", slow);
    std::vector<EventCommand> commands = {Download(0, 0, {server.Url("/slow.bin"), "slow.bin"})};
    SampleUntil(commands, "\\sys[48],\\sys[43],\\sys[44];", 48, kEqual, 1);
    PlayerOptions options;
    int released = 0;
    options.closeWhen = [&](const std::string&) {
        std::vector<ProgressSample> seen;
        if (released < kPieces && ReadProgressSamples(ReadFileText(folder.path() / kSamplesFile), seen) &&
            FramesRunningAt(seen, released * kPieceBytes) >= kHoldFrames) {
            server.ReleasePieces("/slow.bin");
            ++released;
        }
        return false;
    };
    std::vector<ProgressSample> samples;
    const std::string result = Run(commands, "\\s[1]", options);
    ASSERT_TRUE(ReadProgressSamples(result, samples)) << result;
    ASSERT_FALSE(samples.empty());
    // The frame of the command still reads the idle -1: the poll publishes the start next frame.
    EXPECT_EQ(samples.front().running, -1);
    int last48 = -1, last43 = 0;
    for (const ProgressSample& sample : samples) {
        if (sample.running == 0) {
            EXPECT_NE(last48, 1) << "running only before the end";
            EXPECT_TRUE(sample.total == 0 || sample.total == kPieces * kPieceBytes) << sample.total;
        }
        EXPECT_GE(sample.received, last43);
        last48 = sample.running;
        last43 = sample.received;
    }
    EXPECT_EQ(last48, 1);
    EXPECT_EQ(last43, kPieces * kPieceBytes);
    for (int piece = 0; piece < kPieces; ++piece) {
        EXPECT_GE(FramesRunningAt(samples, piece * kPieceBytes), kHoldFrames)
            << "the bytes are seen arriving piece by piece: " << piece * kPieceBytes << " in " << result;
    }
    EXPECT_EQ(ReadFileText(folder.path() / "slow.bin"), std::string(kPieces * kPieceBytes, 'x'));
}

// The total a server announces reads as it is, one equal to the 100,000,000 that stands for "no
// length" included; only an answer without a length reads -1. Each answer is read while it runs:
// only its first byte is released, which the total comes with.
TEST_F(DownloadGame, AnnouncedTotalsArePublishedEvenAtTheCap) {
    const struct {
        const char* path;
        const char* length;  // null: none sent
        int32_t published;
    } cases[] = {{"/cap.bin", "100000000", 100000000},
                 {"/below.bin", "99999999", 99999999},
                 {"/none.bin", nullptr, -1}};
    std::vector<EventCommand> commands;
    for (const auto& c : cases) {
        HttpAnswer slow = Body("abc");
        slow.pieceBytes = 1;
        if (c.length) slow.lengthHeader = c.length;
        slow.noLength = c.length == nullptr;
        server.Answer(c.path, slow);
        server.ReleasePieces(c.path);
        commands.push_back(Download(kStringOnly, 0, {server.Url(c.path), ""}));
        SampleUntil(commands, "\\sys[44] ", 44, kNotEqual, 0);
        commands.push_back(SetSystemValue(48, -1));
        commands.push_back(AppendToString(1, "|"));
    }
    std::stringstream runs(Run(commands, "\\s[1]"));
    std::string run;
    for (const auto& c : cases) {
        ASSERT_TRUE(std::getline(runs, run, '|')) << c.path;
        // The frame of the command still reads what the poll published before; then the total
        // reads 0 until the answer, and the first other value is the total published.
        std::stringstream values(run);
        int32_t first = 0;
        values >> first;
        first = 0;
        while (first == 0 && values >> first) {}
        EXPECT_EQ(first, c.published) << c.path << ": " << run;
    }
}

// A named proxy of "Game.ini" carries the request; "NO" goes direct even with a proxy in the
// environment.
TEST_F(DownloadGame, ProxyOfGameIni) {
    server.Answer("/p.txt", Body("through the proxy"));
    settings = {
        {"Game.ini", "[DEFAULT]\r\nStart=0\r\nProxy=127.0.0.1\r\nProxyPort=" + std::to_string(server.port()) + "\r\n"}};
    EXPECT_EQ(Run({Download(kWait | kStringOnly, StringVariable(1), {"http://example.invalid/p.txt", ""})}, "\\s[1]"),
              "through the proxy");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "http://example.invalid/p.txt");

    LocalHttpServer direct;
    direct.Answer("/d.txt", Body("direct"));
    settings = {{"Game.ini", "[DEFAULT]\r\nStart=0\r\nProxy=NO\r\nProxyPort=\r\n"}};
    PlayerOptions options;
    options.environment = {{"http_proxy", "http://127.0.0.1:" + std::to_string(server.port())}};
    EXPECT_EQ(Run({Download(kWait | kStringOnly, StringVariable(1), {direct.Url("/d.txt"), ""})}, "\\s[1]", options),
              "direct");
    EXPECT_EQ(server.Requests().size(), 1u) << "the environment's proxy is not used";
}

// HTTPS against certificates made for the test: a good or merely expired certificate serves, a
// certificate for another name or from an unknown authority fails the request.
TEST_F(DownloadGame, HttpsChecksCertificates) {
    const TestCertificates certificates = MakeTestCertificates();
    WriteFileText(folder.path() / "authority.pem", certificates.authorityPem);
    PlayerOptions options;
    options.environment = {{"SSL_CERT_FILE", (folder.path() / "authority.pem").string()}};
    std::vector<std::unique_ptr<LocalHttpServer>> servers;
    std::vector<EventCommand> commands;
    std::string result;
    int n = 1;
    for (const TlsIdentity* identity :
         {&certificates.localhost, &certificates.expired, &certificates.otherName, &certificates.untrusted}) {
        servers.push_back(std::make_unique<LocalHttpServer>(identity));
        servers.back()->Answer("/s.txt", Body("secure"));
        commands.push_back(Download(kWait | kStringOnly, StringVariable(n), {servers.back()->Url("/s.txt"), ""}));
        commands.push_back(CalculateVariable(n, kSystemValue + 48, kAdd, 0));
        result += "\\s[" + std::to_string(n) + "]/\\v[" + std::to_string(n) + "] ";
        ++n;
    }
    EXPECT_EQ(Run(commands, result, options), "secure/1 secure/1 /-1 /-1 ");
}

// In test play a certificate that fails the check is written to the log with the host and the
// reason, so that the author learns why 48 reads -1; certificates that serve leave no line.
TEST_F(DownloadGame, RefusedCertificatesAreLoggedInTestPlay) {
    const TestCertificates certificates = MakeTestCertificates();
    WriteFileText(folder.path() / "authority.pem", certificates.authorityPem);
    PlayerOptions options;
    options.environment = {{"SSL_CERT_FILE", (folder.path() / "authority.pem").string()}};
    options.tokens = {"Test_Of_Main"};
    std::vector<std::unique_ptr<LocalHttpServer>> servers;
    std::vector<EventCommand> commands;
    for (const TlsIdentity* identity : {&certificates.expired, &certificates.otherName, &certificates.untrusted}) {
        servers.push_back(std::make_unique<LocalHttpServer>(identity));
        servers.back()->Answer("/s.txt", Body("secure"));
        commands.push_back(Download(kWait | kStringOnly, StringVariable(1), {servers.back()->Url("/s.txt"), ""}));
        commands.push_back(AppendToString(2, "\\sys[48] "));
    }
    // Through a redirect the log names the host that was refused, not the one first asked.
    LocalHttpServer plain;
    HttpAnswer moved;
    moved.status = 302;
    moved.headers = {"Location: " + servers[1]->Url("/s.txt")};
    plain.Answer("/moved", moved);
    const std::string movedUrl = "http://127.0.0.1:" + std::to_string(plain.port()) + "/moved";
    commands.push_back(Download(kWait | kStringOnly, StringVariable(1), {movedUrl, ""}));
    commands.push_back(AppendToString(2, "\\sys[48]"));
    EXPECT_EQ(Run(commands, "\\s[2]", options), "1 -1 -1 -1");
    std::vector<std::string> lines;
    std::stringstream log(ReadFileText(folder.path() / "Log.txt"));
    for (std::string line; std::getline(log, line);) {
        if (line.find("certificate") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u) << ReadFileText(folder.path() / "Log.txt");
    const std::string head = "Download from localhost refused, its certificate failed the check: ";
    for (const std::string& line : lines) EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_NE(lines[0].find("host name"), std::string::npos) << "the name does not match: " << lines[0];
    EXPECT_NE(lines[1].find("signed certificate"), std::string::npos) << "signed by no known authority: " << lines[1];
    EXPECT_EQ(lines[2], lines[0]);
}

// The game aborts a silent request by writing -1 to value 48: -1 at once, the waiting list goes
// on, 43 and 44 read -1 from the next frame; a request still running when the game ends is
// cancelled and joined, and the player exits at once.
TEST_F(DownloadGame, AbortByTheGameAndByItsEnd) {
    HttpAnswer silent;
    silent.silent = true;
    server.Answer("/silent", silent);
    // Never at its end: the test releases a byte at each look, fast enough for the HTTP library
    // to see no stall, so a player that waited for the answer would never end (its hang guard).
    HttpAnswer endless = Body(std::string(1000000, 'x'));
    endless.pieceBytes = 1;
    server.Answer("/endless", endless);
    // The game goes on from each request once the server has seen it, however slow the machine,
    // so that the abort and the end of the game meet requests under way.
    const TestHandshake firstSeen{"sent1.txt", "seen1.txt", 5}, secondSeen{"sent2.txt", "seen2.txt", 5};
    PlayerOptions options;
    options.closeWhen = [&](const std::string&) {
        const size_t seen = server.Requests().size();
        auto tell = [&](const TestHandshake& step, size_t requests) {
            if (seen >= requests && !fs::exists(folder.path() / step.go))
                WriteFileText(folder.path() / step.go, "seen");
        };
        tell(firstSeen, 1);
        tell(secondSeen, 2);
        server.ReleasePieces("/endless");
        return false;
    };
    // The poll publishes the request as running from the next frame on. The handshake alone does
    // not let a frame pass: while the game flushes its "ready" file the server may see the request
    // and the test answer, and the first look then ends the wait in the frame of the command,
    // which still reads the idle -1.
    std::vector<EventCommand> commands = {Download(0, StringVariable(1), {server.Url("/silent"), "never.txt"}),
                                          Wait(1)};
    Append(commands, WaitForTheTest(firstSeen));
    Append(commands,
           {CalculateVariable(1, kSystemValue + 48, kAdd, 0), SetSystemValue(48, -1),
            CalculateVariable(2, kSystemValue + 48, kAdd, 0), Wait(1), CalculateVariable(3, kSystemValue + 43, kAdd, 0),
            CalculateVariable(4, kSystemValue + 44, kAdd, 0),
            Download(0, StringVariable(1), {server.Url("/endless"), "never2.txt"})});
    Append(commands, WaitForTheTest(secondSeen));
    EXPECT_EQ(Run(std::move(commands), "\\v[1] \\v[2] \\v[3] \\v[4] [\\s[1]]", options), "0 -1 -1 -1 []");
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_FALSE(fs::exists(folder.path() / "never.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "never2.txt"));
}

}  // namespace
