// The libraries only some games need (MIDI, downloads, TIFF images) are loaded by their first use,
// not at start, and one that cannot be loaded fails as the feature's own failures do. Each case runs
// in a fresh process (a death test re-runs this program), where nothing has been used yet.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/image_files.h"
#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/sound.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_folder.h"

namespace {

// These names serve both to ask the loader what is resident and to choose what
// ReplaceSharedLibraryForTests swaps, so they must match the names the platform code opens.
constexpr const char* kFluid = "libfluidsynth.so.3";
constexpr const char* kCurl = "libcurl.so.4";
constexpr const char* kTiff = "libtiff.so.6";
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool IsLoaded(const char* soname) {
    // RTLD_NOLOAD yields a handle only for a library already in the process, so asking loads
    // nothing. A handle still counts as a reference, which dlclose gives back.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A 1x1 uncompressed 8-bit grey TIFF, little-endian: header, nine directory entries, the pixel.
std::string OnePixelTiff() {
    // The length is given because the header holds zero bytes, at which a plain C string would
    // end. Its last four bytes place the directory at offset 8.
    std::string s("II\x2A\0\x08\0\0\0", 8);
    auto put = [&s](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 255));
    };
    // Width, height, bits, no compression, black is zero, strip offset, samples, rows, strip bytes.
    const uint16_t entries[][2] = {{256, 1},   {257, 1}, {258, 8}, {259, 1}, {262, 1},
                                   {273, 122}, {277, 1}, {278, 1}, {279, 1}};
    put(9, 2);
    // Each entry takes 12 bytes: tag, type 3 (a 16-bit number), count 1 and the value padded to
    // four bytes. The pixel therefore lies at 8 + 2 + 9 * 12 + 4 = 122, the strip offset given
    // above; another entry would move it by 12.
    for (const auto& entry : entries) put(entry[0], 2), put(3, 2), put(1, 4), put(entry[1], 4);
    put(0, 4);
    s.push_back('\xC8');
    return s;
}

bool DecodesTiff() {
    DecodedImage image;
    const std::string tiff = OnePixelTiff();
    // The grey byte C8 must come back in all three colour channels with full alpha.
    return DecodeImageBytes(tiff.data(), tiff.size(), image) && image.pixels.size() == 1 &&
           image.pixels[0] == 0xFFC8C8C8u;
}

// Appends to `body` without clearing it, so callers pass an empty string.
HttpResult Download(const std::string& url, std::string& body) {
    HttpRequest request;
    request.url = url;
    request.proxyMode = HttpProxyMode::Direct;
    HttpReceiver receiver{[](int, int64_t) { return true; },
                          [&body](const char* bytes, size_t size) { return body.append(bytes, size), true; }};
    std::atomic<bool> cancel{false};
    return RunHttpRequest(request, receiver, cancel);
}

HttpAnswer Hello() {
    HttpAnswer answer;
    answer.body = "hello";
    return answer;
}

// Runs `check` in a fresh process; it returns what went wrong, or nothing.
void InFreshProcess(const std::function<std::string()>& check) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // forks and runs this program again
    // `check` runs only in the child, so nothing it changes reaches this process; its result comes
    // back as the exit code, and the fault text through stderr. Its locals, such as a server or a
    // temporary folder, are destroyed when it returns, before std::exit ends the child.
    EXPECT_EXIT(
        {
            const std::string fault = check();
            std::fputs(fault.c_str(), stderr);
            std::exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(LazyLibraries, EachIsLoadedByItsFirstUseOnly) {
    if (!std::filesystem::is_regular_file(kSoundFont)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    InFreshProcess([] {
        std::string fault;
        // Collects faults instead of stopping at the first, so one run reports every step that
        // went wrong.
        auto expect = [&fault](bool ok, const std::string& what) {
            if (!ok) fault += what + "\n";
        };
        // Has to come before any feature is used, as it is the baseline for the steps below. Each
        // later step asks that its own library has appeared and that those of the steps still to
        // come have not.
        expect(!IsLoaded(kFluid) && !IsLoaded(kCurl) && !IsLoaded(kTiff), "a library was loaded at start");

        expect(DecodesTiff(), "the TIFF image was not decoded");
        expect(IsLoaded(kTiff) && !IsLoaded(kCurl) && !IsLoaded(kFluid), "TIFF: not only libtiff loaded");

        LocalHttpServer server;
        server.Answer("/file", Hello());
        std::string body;
        expect(Download(server.Url("/file"), body).outcome == HttpOutcome::Complete && body == "hello",
               "the download failed");
        expect(IsLoaded(kCurl) && !IsLoaded(kFluid), "download: libcurl not loaded, or FluidSynth too");

        expect(StartMidiSynth(kSoundFont), "the synthesiser did not start");
        expect(IsLoaded(kFluid), "MIDI: FluidSynth not loaded");
        return fault;
    });
}

TEST(LazyLibraries, OneThatCannotBeLoadedFailsAsItsFeatureDoes) {
    InFreshProcess([] {
        // Done before the first use of each feature, so that the first load already meets the
        // absent name. The replacement ends with the child process and cannot reach other tests.
        for (const char* soname : {kFluid, kCurl, kTiff}) ReplaceSharedLibraryForTests(soname, "libzant-absent.so.0");
        TempFolder folder;
        SetLogFolder(folder.path().string() + "/");
        // The log is on before the first failing load, whose message is looked for at the end.
        SetLogEnabled(true);
        std::string fault;
        auto expect = [&fault](bool ok, const std::string& what) {
            if (!ok) fault += what + "\n";
        };

        expect(!DecodesTiff(), "a TIFF image decoded without libtiff");
        LocalHttpServer server;
        server.Answer("/file", Hello());
        std::string body;
        const HttpResult result = Download(server.Url("/file"), body);
        // The server is up and has an answer ready, so an empty request list shows that the
        // download gave up before it sent anything.
        expect(result.outcome == HttpOutcome::Failed && result.error == "the HTTP library could not start" &&
                   server.Requests().empty(),
               "the download did not fail before sending: " + result.error);
        expect(!StartMidiSynth(kSoundFont), "the synthesiser started without FluidSynth");
        SetLogEnabled(false);
        const std::string log = ReadFileText(folder.path() / "Log.txt");
        expect(log.find("libzant-absent.so.0 cannot be opened") != std::string::npos,
               "the log does not name it:\n" + log);
        return fault;
    });
}

TEST(LazyLibraries, AMissingFunctionIsNamed) {
    SharedLibrary library("libc.so.6");
    EXPECT_EQ(library.Failure(), "");
    void (*absent)() = nullptr;
    size_t (*length)(const char*) = nullptr;
    library.Resolve(length, "strlen");
    // A function that is not found is reported through Failure(), and `strlen`, resolved before
    // it, must still be callable.
    library.Resolve(absent, "zant_no_such_function");
    EXPECT_EQ(length("abc"), 3u);
    EXPECT_EQ(library.Failure(), "The library libc.so.6 has no function zant_no_such_function.");
}

}  // namespace
