#pragma once
// Hand-laid save bytes for the codec tests: each value appended little-endian exactly as the
// record tables give it, independently of the save buffer's own writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/save_buffer.h"

struct SaveBytes {
    std::vector<uint8_t> bytes;

    SaveBytes& U8(int v) {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    SaveBytes& I16(int v) {
        uint16_t u = static_cast<uint16_t>(v);
        return U8(u & 0xFF).U8(u >> 8);
    }
    SaveBytes& I32(int64_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        return U8(u & 0xFF).U8((u >> 8) & 0xFF).U8((u >> 16) & 0xFF).U8(u >> 24);
    }
    SaveBytes& I32s(std::initializer_list<int64_t> values) {
        for (int64_t v : values) I32(v);
        return *this;
    }
    SaveBytes& I16s(std::initializer_list<int> values) {
        for (int v : values) I16(v);
        return *this;
    }
    SaveBytes& Raw(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Length (bytes + 1) in the given width, the bytes, the zero.
    SaveBytes& Text8(const std::string& t) { return U8(static_cast<int>(t.size() + 1)).Raw(t).U8(0); }
    SaveBytes& Text16(const std::string& t) { return I16(static_cast<int>(t.size() + 1)).Raw(t).U8(0); }
    SaveBytes& Text32(const std::string& t) { return I32(static_cast<int64_t>(t.size() + 1)).Raw(t).U8(0); }
    SaveBytes& Append(const SaveBytes& other) {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    int32_t size() const { return static_cast<int32_t>(bytes.size()); }
};

// Puts `bytes` into the save buffer for reading, as a save of `version`.
inline void BeginReading(const std::vector<uint8_t>& bytes, int16_t version = kCurrentSaveVersion, int32_t utf8 = 1) {
    g_SaveBuffer.BeginRead(bytes, static_cast<int32_t>(bytes.size()));
    g_SaveBuffer.version = version;
    g_SaveBuffer.utf8Text = utf8;
}

// Runs `write` as the file writer does (measuring pass, then the writing pass) and returns the
// image. Both passes must end at the same position, and the writing pass within the block.
template <class Write>
std::vector<uint8_t> WriteTwoPasses(Write write) {
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.version = kCurrentSaveVersion;
    buffer.BeginMeasure();
    write();
    const int32_t measured = buffer.position;
    buffer.BeginWrite(measured);
    const size_t block = buffer.data.size();
    write();
    EXPECT_EQ(buffer.position, measured) << "the measuring and the writing pass disagree";
    EXPECT_EQ(buffer.data.size(), block) << "the writing pass outgrew the measured block";
    std::vector<uint8_t> image(buffer.data.begin(),
                               buffer.data.begin() +
                                   std::min<size_t>(static_cast<size_t>(buffer.position), buffer.data.size()));
    buffer.Release();
    return image;
}
