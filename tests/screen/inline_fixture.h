#pragma once
// Text tests with a game folder: icon and inline images written as PNG files below its data
// folder, reports logged to its "Game_ErrorLog.txt".
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "screen/icon_table.h"
#include "tests/screen/text_fixture.h"
#include "tests/support/temp_folder.h"

// Makes a fresh folder the game folder for its lifetime; graphics must be started.
class InlineImageFolder {
public:
    InlineImageFolder() : savedExe_(g_ExeFolder), savedData_(g_DataPath) {
        g_ExeFolder = folder_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(g_DataPath + "BasicData");
        g_CoreState.systemState.elapsedFrames = 0;
    }
    ~InlineImageFolder() {
        ReleaseCachedGraphics();
        std::filesystem::remove_all(g_DataPath);
        LoadIconList();  // no files left: the table empties
        g_ExeFolder = savedExe_;
        g_DataPath = savedData_;
    }
    InlineImageFolder(const InlineImageFolder&) = delete;
    InlineImageFolder& operator=(const InlineImageFolder&) = delete;

    // Writes a PNG of the given size below the data folder; `pixel` gives 0xAARRGGBB per pixel.
    static void WritePng(const std::string& name, int width, int height,
                         const std::function<uint32_t(int, int)>& pixel) {
        const int image = CreateImage(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetImagePixel(image, x, y, pixel(x, y));
        std::filesystem::create_directories(std::filesystem::path(g_DataPath + name).parent_path());
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // A square icon of four coloured quarters inside a white frame, so that scaling, cutting and
    // sampling all show.
    static void WriteIcon(const std::string& name, int size = 24) {
        WritePng(name, size, size, [size](int x, int y) -> uint32_t {
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1) return 0xFFFFFFFF;
            static const uint32_t quarters[4] = {0xFFE03030, 0xFF30C030, 0xFF3050E0, 0xFFE0D030};
            return quarters[(x >= size / 2) + 2 * (y >= size / 2)];
        });
    }
    std::string ErrorLog() const { return ReadFileText(folder_.path() / "Game_ErrorLog.txt"); }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::string savedExe_, savedData_;
};

class InlineTextTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        folder_ = std::make_unique<InlineImageFolder>();
    }
    void TearDown() override {
        folder_.reset();
        TextTest::TearDown();
    }
    static void WritePng(const std::string& name, int width, int height,
                         const std::function<uint32_t(int, int)>& pixel) {
        InlineImageFolder::WritePng(name, width, height, pixel);
    }
    static void WriteIcon(const std::string& name, int size = 24) { InlineImageFolder::WriteIcon(name, size); }
    std::string ErrorLog() const { return folder_->ErrorLog(); }

    std::unique_ptr<InlineImageFolder> folder_;
};
