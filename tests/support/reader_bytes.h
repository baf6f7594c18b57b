#pragma once
// Readers' tests hand the data-file reader their bytes as a file it has just opened.
#include <cstdint>
#include <utility>
#include <vector>

#include "data/data_file_reader.h"

// The reader holds `bytes` as a file whose texts are UTF-8 (utf8 1) or in the game's code page (0).
inline void PutInReader(std::vector<uint8_t> bytes, int utf8) {
    g_DataFileReader.Release();
    g_DataFileReader.buffer = std::move(bytes);
    g_DataFileReader.textIsUtf8 = utf8;
}
