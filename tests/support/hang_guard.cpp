/*
 * Polls a condition against a wall-clock deadline and, once that passes, fails the running test
 * with a message carrying the machine's load, so that a busy machine can be told from a stuck
 * program.
 */
#include "tests/support/hang_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// The first three fields of /proc/loadavg: the run queue over one, five and fifteen minutes.
std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

}  // namespace

std::string HangReport(const std::string& what, int seconds) {
    return "timeout: " + what + " did not end within " + std::to_string(seconds) +
           " s and was stopped (a guard against a hang; load average " + LoadAverage() + " on " +
           std::to_string(std::thread::hardware_concurrency()) + " cores)";
}

void ReportHang(const std::string& what, int seconds) { ADD_FAILURE() << HangReport(what, seconds); }

bool WaitUntil(const std::function<bool()>& done, const std::string& what, int pauseMilliseconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kHangGuardSeconds);
    while (!done()) {
        // The condition is asked before the clock, so one that turns true during the last pause
        // still counts, even past the deadline. The steady clock keeps changes of the system time
        // out of it.
        if (std::chrono::steady_clock::now() > giveUp) {
            ReportHang(what, kHangGuardSeconds);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    }
    return true;
}
