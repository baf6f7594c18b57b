#pragma once
// A test's wall-clock limits only guard against a hang: they stand far above what the slowest,
// busiest machine needs, and a limit that fires says so (a timeout, its seconds and the load)
// instead of failing a check about the game. Bounds on the player's work are its processor time
// or memory (PlayerRun).
#include <functional>
#include <string>

// The shortest hang guard of a run of the player or of a windowed child: under the sanitizers,
// on a machine with every core busy several times over, a whole-game test can take a hundred times
// its quiet time.
inline constexpr int kHangGuardSeconds = 180;

// "timeout: WHAT did not end within N s and was stopped (a guard against a hang; load average
// 1.00 2.00 3.00 on 8 cores)".
std::string HangReport(const std::string& what, int seconds);
// Fails the running test with that report.
void ReportHang(const std::string& what, int seconds);
// Calls `done` every `pauseMilliseconds` until it returns true; after kHangGuardSeconds reports
// `what` as a hang and returns false.
bool WaitUntil(const std::function<bool()>& done, const std::string& what, int pauseMilliseconds = 10);
