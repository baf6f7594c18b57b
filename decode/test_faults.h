#pragma once
// The faults tests plant in the decoder (decode/decoder_protocol.h): each does what a library's
// worst can do, so a test sees that it costs one file.
#include "decode/decoder_protocol.h"

// Dies of a bad access.
[[noreturn]] void CrashForTests();
// Works without end and answers nothing.
[[noreturn]] void SpinForTests();
// Takes memory and writes it without end; ends the process when no more is given.
[[noreturn]] void AllocateForTests();
// Tries what the filter should refuse: a path, a path beneath the current folder, a socket,
// another process. The reply's errno for each, 0 for one that was let through.
DecoderReply ProbeForTests();
