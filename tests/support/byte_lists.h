#pragma once
// Byte lists for the readers' tests, written out as numbers or as text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Bytes({0x81, 0x40}): the values as bytes.
inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }
