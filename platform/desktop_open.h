#pragma once
// Opening a file with the program the desktop chooses for it.
#include <string>

// Starts the desktop's opener on the file and does not wait for it. 0 when it was started;
// -1 without a desktop (headless) or when it cannot be started.
int OpenWithDesktop(const std::string& path);
