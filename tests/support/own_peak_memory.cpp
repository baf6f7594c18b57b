#include "tests/support/own_peak_memory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// VmHWM of process `pid` in KiB; 0 when it is gone or is no player yet (between the fork and the
// start of the player, the mark is the test program's).
long HighWaterKiB(const std::string& pid) {
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "zant-player") return 0;
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

}  // namespace

void OwnPeakMemory::Look() {
    std::error_code error;
    const std::string self = "/proc/" + std::to_string(getpid()) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(self, error)) {
        std::ifstream children(task.path() / "children");
        std::string pid;
        while (children >> pid) peakKiB_ = std::max(peakKiB_, HighWaterKiB(pid));
    }
}
