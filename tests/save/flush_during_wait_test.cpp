// A flush of the frame's save writes that waits for the disk while the user clicks the debug
// window's "Save Log", in the player's own process: the click waits for the next frame's message
// step, so no flush runs inside the flush, and every save is written whole with its last value.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <dlfcn.h>

#include "platform/graphics.h"
#include "platform/side_window.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "devtools/debug_window.h"
#include "save/pending_save_writes.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"
#include "save/slot_variables.h"
#include "tests/save/save_file_fixture.h"

namespace {

// Once set, the next fsync of a thread other than the game's waits until `g_heldUntil` exists
// (the click ran), or a while: the writer thread holds its first file, so the frame's further
// files must wait for room.
std::atomic<bool> g_holdWriter{false};
std::thread::id g_gameThread;
std::filesystem::path g_heldUntil;
// Past this the hold lets go by itself: far longer than the frame takes to reach its first wait.
constexpr std::chrono::seconds kLongestHold{3};

void HoldWriter() {
    if (std::this_thread::get_id() == g_gameThread || !g_holdWriter.exchange(false)) return;
    const auto end = std::chrono::steady_clock::now() + kLongestHold;
    while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(g_heldUntil)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The platform's file writes flush through this one, in this program.
extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    HoldWriter();
    return real(fd);
}

namespace {

constexpr int32_t kVariable5 = 2000005;
// More files than the writer's queue holds however fast the disk was: the frame must wait.
constexpr int kSaves = static_cast<int>(kSaveQueueMostFiles) + 6;

class FlushDuringWait : public SaveFileTest {
protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
        OpenDebugWindow();
        ASSERT_TRUE(IsSideWindowOpen());
        g_gameThread = std::this_thread::get_id();
        g_heldUntil = At("DebugLog.txt");
    }
    void TearDown() override {
        g_holdWriter = false;
        CloseDebugWindow();
        ShutdownGraphics();
        ShutdownPlatform();
        PlatformScreenSettings() = ScreenModeSettings{};
        SaveFileTest::TearDown();
    }
};

TEST_F(FlushDuringWait, SaveLogPressedDuringTheWaitRunsAtTheNextFrame) {
    g_holdWriter = true;
    ASSERT_TRUE(InjectSideWindowClick((kDebugSaveButtonBox.x1 + kDebugSaveButtonBox.x2) / 2,
                                      (kDebugSaveButtonBox.y1 + kDebugSaveButtonBox.y2) / 2));
    for (int slot = 1; slot <= kSaves; ++slot)
        WriteSaveSlotVariable(slot, kVariable5, 1000 + slot, kNumberedSavePrefix);
    FlushPendingSaveWrites();
    WaitForSaveWrites();
    g_holdWriter = false;
    EXPECT_FALSE(std::filesystem::exists(At("DebugLog.txt"))) << "the button ran inside the wait";
    EXPECT_TRUE(g_SaveState.saveManager.pending.empty());

    // The next frame's message step carries the press out.
    ProcessMessages();
    EXPECT_TRUE(std::filesystem::exists(At("DebugLog.txt")));
    WaitForSaveWrites();
    g_SaveState.saveManager = SaveManager();
    for (int slot = 1; slot <= kSaves; ++slot) {
        EXPECT_EQ(ReadSaveSlotVariable(slot, kVariable5, kNumberedSavePrefix), 1000 + slot) << "save " << slot;
    }
}

}  // namespace
