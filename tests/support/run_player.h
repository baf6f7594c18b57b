#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct PlayerRun {
    int exitCode = -1;        // the process's exit status; 128 + signal when killed
    std::string standardError;
    bool timedOut = false;
};

// Runs the real zant-player headless on `gameFolder` with the given tokens and waits at most
// `timeoutSeconds` for it to end (a run that takes longer is killed and reported).
PlayerRun RunPlayer(const std::filesystem::path& gameFolder, const std::vector<std::string>& tokens = {},
                    int timeoutSeconds = 60);
