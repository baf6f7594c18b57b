#pragma once
// A close timed from the game's own mark: for work that starts only a frame or more after the
// game writes it, so that a close at once would come before the work.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// For PlayerOptions::closeWhen: true once `delay` has passed since the file `busy` was first seen.
inline std::function<bool(const std::string&)> CloseAfterBusy(const std::filesystem::path& busy,
                                                              std::chrono::milliseconds delay) {
    auto seen = std::make_shared<std::chrono::steady_clock::time_point>();
    return [busy, delay, seen](const std::string&) {
        if (*seen == std::chrono::steady_clock::time_point{} && std::filesystem::exists(busy))
            *seen = std::chrono::steady_clock::now();
        return *seen != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - *seen >= delay;
    };
}
