#pragma once
// The variables the store leaves to the running game (its variable port): the system values
// (9,000,000 + n), the characters' properties and the system strings (9,900,000 + n).
#include <cstdint>
#include <ctime>
#include <string>

struct Game_Variables;
struct Game_SystemState;

// System value n of `store`'s state record, or a property; -1 for a system value past the
// last, 0 without a state record.
int32_t ReadOutsideNumber(Game_Variables& store, int32_t id);
void WriteOutsideNumber(Game_Variables& store, int32_t id, int32_t value);
// A system string (always found) or a character's graphic.
bool ReadOutsideText(int32_t id, std::string& text);
void WriteOutsideText(int32_t id, std::string text);

// The reads and writes of the system-value table's rows that take more than a line
// (commands/system_value_reads.cpp, system_value_writes.cpp, system_strings.cpp).
int32_t ReadDaylightSaving(Game_SystemState& state, int n);
int32_t ReadClockPart(int std::tm::*part, int offset);
int32_t ReadScreenSizeCode(Game_SystemState& state, int n);
int32_t ReadDownloadProgress(Game_SystemState& state, int n);
int32_t ReadSubPad(Game_SystemState& state, int n);
int32_t ReadFollowerShadow(Game_SystemState& state, int n);
int32_t ReadViewX(Game_SystemState& state, int n);
int32_t ReadViewY(Game_SystemState& state, int n);
int32_t ReadWindowScale(Game_SystemState& state, int n);
int32_t ReadScreenMode(Game_SystemState& state, int n);

void WriteFrameSkip(Game_SystemState& state, int n, int32_t value);
void WriteKeyboardKey(Game_SystemState& state, int n, int32_t value);
void WriteBackdropNumber(Game_SystemState& state, int n, int32_t value);
void WriteMouseX(Game_SystemState& state, int n, int32_t value);
void WriteMouseY(Game_SystemState& state, int n, int32_t value);
void WriteMouseCursorShown(Game_SystemState& state, int n, int32_t value);
void WriteFollowerShadow(Game_SystemState& state, int n, int32_t value);
void WriteMusicVolume(Game_SystemState& state, int n, int32_t value);
void WriteVolumeCorrection(Game_SystemState& state, int n, int32_t value);
void WriteScroll(Game_SystemState& state, int n, int32_t value);
void WriteFontThickness(Game_SystemState& state, int n, int32_t value);
void WriteWindowScale(Game_SystemState& state, int n, int32_t value);

std::string ReadFirstPadName(int n);
std::string ReadFirstPadTypeName(int n);
std::string ReadCharacterGraphicName(int n);
void WriteCharacterGraphicName(int n, std::string value);
