// A save whose half-written file another program removes at each try fails, and its report names
// that cause in words of its own. The slow disk holds each fsync, so the removal lands while the
// file is being written, every time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kNotSaved = L"エラー：セーブデータが保存できませんでした。%s";
const wchar_t* const kRemovedCause = L"書きかけのファイルが他のプログラムに削除されたため、書き込めません。";

// Removes every half-written file made in `folder` a moment after it appears, until `done`.
void RemoveHalfWrittenFiles(const fs::path& folder, const std::atomic<bool>& done, std::atomic<int>& removed) {
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    alignas(inotify_event) char buffer[4096];
    while (!done.load()) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (name.size() < 8 || name.compare(name.size() - 8, 8, ".writing") != 0) continue;
            // After the writer has taken the file as its own: it is written, not yet on disk.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::error_code error;
            if (fs::remove(folder / name, error)) removed.fetch_add(1);
        }
    }
    close(watch);
}

TEST(RemovedSaveWrite, ASaveWhoseHalfWrittenFileIsRemovedNamesThatCause) {
    TempFolder root;
    const fs::path game = root.path() / "game";
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({SetVariable(1, 5), Code(kCodeSaveLoad, {0, 1})}, "played")));
    fs::create_directories(game / "Save");
    std::atomic<bool> done{false};
    std::atomic<int> removed{0};
    std::thread remover([&] { RemoveHalfWrittenFiles(game / "Save", done, removed); });
    PlayerOptions options;
    options.environment = {{"LD_PRELOAD", ZANT_SLOW_FSYNC_LIBRARY}, {"ZANT_TEST_FSYNC_DELAY_MS", "300"}};
    const PlayerRun run = RunToTheEnd(game, options, 0);
    done.store(true);
    remover.join();

    EXPECT_EQ(ReadResult(game), "played");
    EXPECT_FALSE(fs::exists(game / "Save" / "SaveData01.sav"));
    EXPECT_GE(removed.load(), 3);
    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    const std::string report =
        Format(EnglishMessage(kNotSaved), EnglishMessage(kRemovedCause)) + "\r\nSave/SaveData01.sav\r\n";
    EXPECT_GE(CountOccurrences(errors, report), 1) << errors;
    EXPECT_EQ(errors.find("Resource temporarily unavailable"), std::string::npos) << errors;
}

}  // namespace
