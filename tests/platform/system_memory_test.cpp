#include "platform/system_memory.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

TEST(SystemMemory, MemAvailableIsReadFromMeminfoText) {
    struct Case {
        const char* text;
        int64_t bytes;
    };
    const Case cases[] = {
        {"MemTotal:       16314236 kB\nMemFree:          512000 kB\nMemAvailable:   12000000 kB\n", 12000000LL * 1024},
        {"MemAvailable: 0 kB\n", 0},
        {"MemFree: 100 kB\n", -1},               // an old kernel without the figure
        {"XMemAvailable: 5 kB\n", -1},           // only a line's own label counts
        {"MemFree: 1 kB\nMemAvailable:\n", -1},  // truncated
        {"MemAvailable: lots kB\n", -1},
        {"MemAvailable: 99999999999999999999 kB\n", -1},  // beyond any byte count
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MemAvailableFromMeminfo(c.text), c.bytes) << c.text;
}

// Free pages leave out the page cache the system hands back at once; the budget for resident
// archives must count it, as MemAvailable does.
TEST(SystemMemory, AvailableMemoryIsTheSystemsMemAvailable) {
    const int64_t fromFile = MemAvailableFromMeminfo(ReadFileText("/proc/meminfo"));
    if (fromFile < 0) GTEST_SKIP() << "this kernel gives no MemAvailable";
    const int64_t available = AvailablePhysicalMemory();
    // Both are read a moment apart while other programs run: allow them to drift a little.
    EXPECT_NEAR(static_cast<double>(available), static_cast<double>(fromFile), 0.1 * static_cast<double>(fromFile));
}

}  // namespace
