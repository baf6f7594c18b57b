#pragma once
// How a fuzz target hands its input to the player as files: served from memory through the file
// layer, or written to a scratch file of its own where the target exercises the disk itself.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/file_layer.h"

// Each path reads as the bytes it names at the time of the read: the target refills them for
// every input. No other path is served.
inline void ServeFilesFromMemory(const std::map<std::string, const std::vector<uint8_t>*>& files) {
    auto served = std::make_shared<const std::map<std::string, const std::vector<uint8_t>*>>(files);
    SetArchiveReader(
        [served](const std::string& path, std::vector<uint8_t>& out) {
            const auto found = served->find(path);
            if (found == served->end()) return 0;
            out = *found->second;
            return 1;
        },
        [served](const std::string& path) { return served->contains(path); });
    SetArchivesEnabled(true);
}

// A scratch file in the temporary folder named `stem` and `extension`: parallel fuzzing jobs
// must not share theirs, so each job's name carries a tag of its own.
inline std::string ScratchFileName(const std::string& stem, const std::string& extension) {
    static const std::string tag = std::to_string(std::random_device{}());
    return "zant_fuzz_" + stem + "_" + tag + extension;
}

inline std::string ScratchFolder() { return std::filesystem::temp_directory_path().string() + "/"; }
