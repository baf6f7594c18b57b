#pragma once
// Seeds of a data-file fuzz target, written by our own game-data writer: scrambled files with
// their seed bytes and byte sum, so that mutations start from files that reach the unscrambling
// and the byte-sum check, which random bytes rarely parse far enough to meet.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/gamedata/byte_writer.h"

// Scrambled with seeds for all three passes.
inline FileForm ScrambledSeedForm() {
    FileForm form;
    form.scrambled = true;
    form.seeds = {23, 45, 67};
    return form;
}

// Writes each seed into every corpus folder named on the command line (before libFuzzer reads
// them), under a name of its own so that a run never writes it twice.
inline void AddSeedsToCorpus(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds) {
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (argv[i][0] == '-' || !std::filesystem::is_directory(argv[i], error)) continue;
        for (size_t n = 0; n < seeds.size(); ++n) {
            const std::filesystem::path path = std::filesystem::path(argv[i]) / ("writer-seed-" + std::to_string(n));
            if (std::filesystem::exists(path, error)) continue;
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[n].data()), static_cast<std::streamsize>(seeds[n].size()));
        }
    }
}
