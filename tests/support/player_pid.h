#pragma once
#include <sys/types.h>

// The player the calling test started: the one child of this process; -1 before it is found.
pid_t PlayerPid();
