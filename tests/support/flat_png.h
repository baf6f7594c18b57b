#pragma once
// Large plain images for the tests of what the player refuses to load.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/image_files.h"

// A black PNG of that size; the test fails where it cannot be written.
inline void WriteFlatPng(const std::filesystem::path& path, int width, int height) {
    const std::vector<uint32_t> black(static_cast<size_t>(width) * height, 0xFF000000u);
    ASSERT_TRUE(WritePngFile(path.string(), black.data(), width, height));
}
