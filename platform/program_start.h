#pragma once
// Starting this program anew, for the restart that event commands can ask for.
#include <string>
#include <vector>

// This executable's own path (/proc/self/exe), empty when it cannot be read.
std::string ThisProgramPath();
// Starts a new run of this executable with `arguments` (after the program name) and does not
// wait for it. 0 when it was started, -1 when it cannot be.
int StartThisProgram(const std::vector<std::string>& arguments);
