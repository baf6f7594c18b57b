// The download worker against hostile answers of our local server: whatever comes back, no
// crash, no file but the target, memory within the cap, and no failure taken for success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/process_settings.h"
#include "net/download_job.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object, so its own empty folder and local server. Fetch calls
// RunDownload directly on the test's thread, with no service or poll in between, so the job's
// fields can be read as soon as it returns.
class DownloadWorkerTest : public ::testing::Test {
protected:
    TempFolder folder;
    LocalHttpServer server;
    // Filled when the fixture is built, before SetUp overwrites the global; TearDown can therefore
    // put the former folder back for the other tests of the program.
    std::string savedExeFolder = g_ExeFolder;

    void SetUp() override { g_ExeFolder = folder.path().string() + "/"; }
    void TearDown() override { g_ExeFolder = savedExeFolder; }

    // Runs one request to `url` into "out.bin"; the job tells the outcome.
    std::unique_ptr<DownloadJob> Fetch(const std::string& url) {
        auto job = std::make_unique<DownloadJob>();
        job->http.url = url;
        job->http.userAgent = "test";
        // Direct, so that a proxy set up on the machine does not come between the worker and the
        // local server.
        job->http.proxyMode = HttpProxyMode::Direct;
        job->isLocal = 1;
        job->keepText = 1;
        job->gameFolder = g_ExeFolder;
        // A relative name, placed under gameFolder: the tests look for the file in the temporary
        // folder.
        job->targetPath = "out.bin";
        RunDownload(*job);
        return job;
    }
};

// Turns a case's name into its address: "redirect loop" becomes "/redirect-loop". The Location
// headers in the table rely on this, so renaming "plain" or "redirect loop" means changing the
// header that leads there.
std::string PathOf(const char* name) {
    std::string path = std::string("/") + name;
    std::replace(path.begin(), path.end(), ' ', '-');
    return path;
}

HttpAnswer Answer(const std::string& body) {
    HttpAnswer answer;
    answer.body = body;
    return answer;
}

TEST_F(DownloadWorkerTest, HostileAnswers) {
    // One row for each answer. A readable length limits the body: "5" before ten bytes leaves
    // "01234", and "3abc" counts as 3. 4294967296 is 2^32, which would become 0 if it were cut to
    // 32 bits, so its row shows that the length is compared in full width.
    struct Case {
        const char* name;
        HttpAnswer answer;
        int32_t result;
        std::string file;  // what "out.bin" holds on success
    };
    // Changes a copy of the answer and returns it, so that each row stays a single expression.
    auto with = [](HttpAnswer answer, auto change) {
        change(answer);
        return answer;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"plain", Answer("0123456789"), 1, "0123456789"},
        {"empty body", Answer(""), 1, ""},
        {"no length", with(Answer("abc"), [](HttpAnswer& a) { a.noLength = true; }), 1, "abc"},
        {"longer than announced", with(Answer("0123456789"), [](HttpAnswer& a) { a.lengthHeader = "5"; }), 1, "01234"},
        {"length with trailing text", with(Answer("abcdef"), [](HttpAnswer& a) { a.lengthHeader = "3abc"; }), 1, "abc"},
        {"length beyond 64 bits", with(Answer("abc"), [](HttpAnswer& a) { a.lengthHeader = "99999999999999999999999"; }), 1, "abc"},
        {"length over the cap", with(Answer("abc"), [](HttpAnswer& a) { a.lengthHeader = "100000001"; }), -1, ""},
        {"length over 32 bits", with(Answer("abc"), [](HttpAnswer& a) { a.lengthHeader = "4294967296"; }), -1, ""},
        {"negative length", with(Answer("abc"), [](HttpAnswer& a) { a.lengthHeader = "-5"; }), -1, ""},
        {"cut short", with(Answer(std::string(1000, 'x')), [](HttpAnswer& a) { a.cutAfter = 500; }), -1, ""},
        {"cut short without length", with(Answer(std::string(10, 'x')), [](HttpAnswer& a) { a.noLength = true; a.cutAfter = 0; }), 1, ""},
        {"not found", with(Answer("missing"), [](HttpAnswer& a) { a.status = 404; }), -1, ""},
        {"server error", with(Answer(""), [](HttpAnswer& a) { a.status = 500; }), -1, ""},
        {"no content", with(Answer(""), [](HttpAnswer& a) { a.status = 204; a.noLength = true; }), -1, ""},
        {"redirect", with(Answer(""), [](HttpAnswer& a) { a.status = 302; a.headers = {"Location: /plain"}; }), 1, "0123456789"},
        {"redirect loop", with(Answer(""), [](HttpAnswer& a) { a.status = 301; a.headers = {"Location: /redirect-loop"}; }), -1, ""},
        {"redirect to a file", with(Answer(""), [](HttpAnswer& a) { a.status = 302; a.headers = {"Location: file:///etc/passwd"}; }), -1, ""},
        {"redirect to ftp", with(Answer(""), [](HttpAnswer& a) { a.status = 307; a.headers = {"Location: ftp://localhost/x"}; }), -1, ""},
    };
    // clang-format on
    for (const Case& c : cases) server.Answer(PathOf(c.name), c.answer);
    for (const Case& c : cases) {
        // Clears the file of the row before, so the checks below speak for this row alone;
        // removing a file that is not there is no error.
        fs::remove(folder.path() / "out.bin");
        std::unique_ptr<DownloadJob> job = Fetch(server.Url(PathOf(c.name)));
        EXPECT_EQ(job->result.load(), c.result) << c.name;
        // A failure leaves no partial file either: "cut short" sends 500 of 1000 bytes and must
        // leave nothing.
        EXPECT_EQ(fs::exists(folder.path() / "out.bin"), c.result == 1) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(ReadFileText(folder.path() / "out.bin"), c.file) << c.name;
            EXPECT_EQ(job->body.bytes(), c.file) << c.name;
        }
    }
    // Holds because the last row fails and leaves no "out.bin". A successful row added at the end
    // would leave its file here and break this check.
    EXPECT_EQ(ListFolderTree(folder.path()), "") << "only the target is ever written";
}

TEST_F(DownloadWorkerTest, StatusAndTotalsArePublished) {
    server.Answer("/a", Answer("hello"));
    server.Answer("/chunked", [] {
        HttpAnswer a = Answer("hello");
        a.noLength = true;
        return a;
    }());
    std::unique_ptr<DownloadJob> job = Fetch(server.Url("/a"));
    EXPECT_EQ(job->statusCode.load(), 200);
    EXPECT_EQ(job->totalBytes.load(), 5);
    EXPECT_EQ(job->bytesReceived.load(), 5);
    job = Fetch(server.Url("/chunked"));
    EXPECT_EQ(job->totalBytes.load(), kDownloadSizeCap) << "no length: the cap stands for unknown";
    // No answer was set for this path; the server then replies 404 by itself.
    job = Fetch(server.Url("/missing"));
    EXPECT_EQ(job->statusCode.load(), 404);
}

// A body without a length that passes the cap fails when the cap passes, its block never larger
// than the cap.
TEST_F(DownloadWorkerTest, BodyWithoutLengthStopsAtTheCap) {
    // 4096 bytes past the cap and no length announced, so the excess can only be noticed while the
    // bytes arrive.
    HttpAnswer huge = Answer(std::string(static_cast<size_t>(kDownloadSizeCap) + 4096, 'z'));
    huge.noLength = true;
    server.Answer("/huge", huge);
    std::unique_ptr<DownloadJob> job = Fetch(server.Url("/huge"));
    EXPECT_EQ(job->result.load(), -1);
    // Capacity, not size: a buffer that grows by doubling could reserve more than the cap while
    // holding less.
    EXPECT_LE(job->body.bytes().capacity(), static_cast<size_t>(kDownloadSizeCap));
    EXPECT_FALSE(fs::exists(folder.path() / "out.bin"));
}

TEST_F(DownloadWorkerTest, BadUrlsFailWithoutHarm) {
    // Both spellings have an answer, so the body tells which one was asked for: "no" for a raw
    // space, "spaced" for %20.
    server.Answer("/a b.txt", Answer("no"));
    server.Answer("/a%20b.txt", Answer("spaced"));
    // The ftp and gopher addresses use the live server's port, so they cannot fail merely because
    // nobody listens there.
    const std::string port = std::to_string(server.port());
    for (const std::string& url :
         {std::string("abc"), std::string("ftp://localhost:" + port + "/x"), std::string("http://"),
          std::string("http://localhost:0/x"), std::string("http://localhost:99999/x"),
          std::string("file:///etc/passwd"), std::string("gopher://localhost:" + port + "/"),
          "http://localhost:" + port + "/\r\nX-Evil: 1", "http://localhost:" + port + "/" + std::string(9000, 'a')}) {
        std::unique_ptr<DownloadJob> job = Fetch(url);
        EXPECT_EQ(job->result.load(), -1) << url.substr(0, 60);
    }
    // Checked after all the bad URLs: had the line break in one of them been sent as it stands,
    // the rest would have arrived as a header of its own.
    for (const ReceivedRequest& request : server.Requests()) EXPECT_EQ(request.Header("X-Evil"), "");
    std::unique_ptr<DownloadJob> job = Fetch(server.Url("/a b.txt"));
    EXPECT_EQ(job->result.load(), 1);
    EXPECT_EQ(job->body.bytes(), "spaced") << "a space is sent encoded";
}

// HTTPS: names and authorities are checked; only an expired date is let pass.
TEST_F(DownloadWorkerTest, HttpsCertificates) {
    // The cases below point into this object, so it must outlive the loop.
    const TestCertificates certificates = MakeTestCertificates();
    WriteFileText(folder.path() / "authority.pem", certificates.authorityPem);
    // Makes the test authority known to the TLS library; set before the first secure request.
    setenv("SSL_CERT_FILE", (folder.path() / "authority.pem").c_str(), 1);
    struct Case {
        const TlsIdentity* identity;
        int32_t result;
    };
    for (const Case& c : {Case{&certificates.localhost, 1}, Case{&certificates.expired, 1},
                          Case{&certificates.otherName, -1}, Case{&certificates.untrusted, -1}}) {
        // A server of its own for each identity, as the fixture's server speaks plain HTTP.
        LocalHttpServer secure(c.identity);
        secure.Answer("/s", Answer("secure"));
        std::unique_ptr<DownloadJob> job = Fetch(secure.Url("/s"));
        // The label is a slice of the certificate's text from just past its BEGIN line, enough to
        // tell which identity failed.
        EXPECT_EQ(job->result.load(), c.result) << c.identity->certificatePem.substr(30, 20);
    }
    // The environment belongs to the whole process, so the setting would otherwise reach later
    // tests.
    unsetenv("SSL_CERT_FILE");
    fs::remove(folder.path() / "authority.pem");
}

}  // namespace
