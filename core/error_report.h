#pragma once
// The in-game error report: errors in game data found while the game runs are logged, drawn in
// a band over the game screen and confirmed by the player; the game then goes on.
#include <string>

class EventInterpreter;

// What the report reaches above it, installed by the game at start-up; empty ones are skipped.
struct ErrorReportPorts {
    void (*flushPendingSaves)() = nullptr;   // writes the save slots still pending
    void (*handleFunctionKeys)() = nullptr;  // F11/F12 while the report waits
    void (*refreshDebugWindow)() = nullptr;  // shows the report's lines in the debug window
    std::string (*describeCallers)(const EventInterpreter* context) = nullptr;  // its callers, innermost first
};
extern ErrorReportPorts g_ErrorReportPorts;

// Logs and shows three lines and waits for confirmation. Silent during a reset, while a save is
// applied and outside the running scene. `flushFirst` writes pending save slots first.
void ShowErrorBox(bool flushFirst, std::string line1, std::string line2, std::string line3);
// "処理地点:【...】": the running map event or common event and line, with its callers.
std::string DescribeExecutionPoint();
// Appends one entry and a line end to "Game_ErrorLog.txt" in the game folder; when that file
// cannot be written at all (no descriptor left), the entry goes to standard error instead.
void AppendErrorLog(const std::string& text);
// One poll of the confirmation wait on the current InputState: true when the report may close.
// `holdCount` carries the frames the decide key or mouse button has been held.
bool PollErrorBoxKeys(int& holdCount);
