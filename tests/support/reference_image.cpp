#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <dlfcn.h>
#include <link.h>

#include "platform/graphics.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_folder.h"

namespace {
// With ZANT_GPU_FORM=1 (under a display) every test draws with the GPU form, so that the
// stored frames, drawn by the software form, check the GPU's too.
class GpuFormListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string why;
        if (!IsGpuDrawing() && !SetGpuDrawing(true, &why)) ADD_FAILURE() << "no GPU form: " << why;
        else KeepGlDriverLoaded();
    }

    // Tests that end the platform close the display, and Mesa then unloads its driver: what the
    // driver still held looks leaked, from code the leak checker can no longer name. Kept loaded,
    // its blocks stay reachable.
    static void KeepGlDriverLoaded() {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                const char* name = info->dlpi_name;
                if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                    dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
};
const bool g_GpuFormListener = [] {
    const char* wanted = std::getenv("ZANT_GPU_FORM");
    if (wanted && std::string(wanted) == "1")
        ::testing::UnitTest::GetInstance()->listeners().Append(new GpuFormListener);
    return true;
}();

// The GPU form against a stored software frame: it picks and weighs texels as the software form
// does, but smooth turns of whole images go through the GPU's own filter, a few steps of a
// channel apart.
constexpr int kGpuChannelBound = 3;
constexpr double kGpuStrayShare = 0;

void ExpectNear(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, const std::string& name) {
    ASSERT_EQ(want.size(), got.size()) << name;
    int worst = 0;
    size_t stray = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        int most = 0;
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(int((want[i] >> shift) & 255) - int((got[i] >> shift) & 255)));
        worst = std::max(worst, most);
        stray += most > kGpuChannelBound;
    }
    std::ostringstream line;
    line << name << ": worst channel difference " << worst << ", " << stray << " of " << want.size() << " pixels past "
         << kGpuChannelBound;
    ::testing::Test::RecordProperty("gpu_form", line.str());
    EXPECT_LE(stray, kGpuStrayShare * want.size()) << line.str();
}

bool SameAsStored(int image, const std::filesystem::path& reference) {
    const std::string bytes = ReadFileText(reference);
    const int stored = bytes.empty() ? 0 : LoadImageFromMemory(bytes.data(), bytes.size());
    if (stored <= 0) return false;
    const bool same = GetImagePixels(stored) == GetImagePixels(image);
    DeleteImage(stored);
    return same;
}
}  // namespace

void ExpectImageMatchesReference(int image, const std::string& relativePath) {
    const std::filesystem::path reference = std::filesystem::path(ZANT_SOURCE_DIR) / "tests" / relativePath;
    const char* update = std::getenv("ZANT_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        // The stored pictures are the software form's: the GPU form is only held to them.
        ASSERT_FALSE(IsGpuDrawing()) << "not renewing " << relativePath << " with the GPU form's pixels";
        // Written by the test, not the player, whose file layer keeps to a running game's folder;
        // a picture whose pixels did not change keeps its bytes.
        if (!SameAsStored(image, reference)) {
            const std::string png = ImagePng(image);
            WriteFileText(reference, png);
            ASSERT_TRUE(ReadFileText(reference) == png) << "could not write " << reference;
        }
    }
    std::string bytes = ReadFileText(reference);
    ASSERT_FALSE(bytes.empty()) << "missing " << reference << "; run with ZANT_UPDATE_REFERENCE=1";
    int stored = LoadImageFromMemory(bytes.data(), bytes.size());
    ASSERT_GT(stored, 0);
    if (IsGpuDrawing()) ExpectNear(GetImagePixels(stored), GetImagePixels(image), relativePath);
    else EXPECT_EQ(GetImagePixels(stored), GetImagePixels(image)) << relativePath;
    DeleteImage(stored);
}
