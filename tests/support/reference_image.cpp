#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics.h"
#include "tests/support/temp_folder.h"

void ExpectImageMatchesReference(int image, const std::string& relativePath) {
    const std::filesystem::path reference = std::filesystem::path(ZANT_SOURCE_DIR) / "tests" / relativePath;
    const char* update = std::getenv("ZANT_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_EQ(SaveImagePng(image, reference.string()), 0);
    }
    std::string bytes = ReadFileText(reference);
    ASSERT_FALSE(bytes.empty()) << "missing " << reference << "; run with ZANT_UPDATE_REFERENCE=1";
    int stored = LoadImageFromMemory(bytes.data(), bytes.size());
    ASSERT_GT(stored, 0);
    EXPECT_EQ(GetImagePixels(stored), GetImagePixels(image)) << relativePath;
    DeleteImage(stored);
}
