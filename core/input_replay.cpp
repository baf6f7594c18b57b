#include "core/input_replay.h"

InputReplay g_InputReplay;
int ReplayPlaying = 0;
int ReplayStopRequested = 0;
