// A panorama faded over the cleared screen every frame is faded once and then copied, wherever
// it scrolls: the copy must give what a fresh fade gives after any change of what the fade reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics.h"
#include "tests/support/compositor_fixture.h"

namespace {

constexpr int kPanoramaW = 256, kPanoramaH = 160;  // large enough to be composed in bands

int MakePanorama(uint32_t seed) {
    const int image = CreateDrawScreen(kPanoramaW, kPanoramaH, false);
    for (int y = 0; y < kPanoramaH; ++y)
        for (int x = 0; x < kPanoramaW; ++x)
            SetImagePixel(image, x, y,
                          0xFF000000u | ((x * seed + y * 7) & 255) << 16 | ((x + y * seed) & 255) << 8 |
                              ((x ^ y) & 255));
    return image;
}

struct PanoramaArea {
    int x1, y1, x2, y2;
};

// What one frame draws: a clear, perhaps something under the panorama, then the panorama faded in
// the two pieces of its wrap-around.
struct PanoramaScene {
    int source = -1;
    uint32_t clear = 0x102030;
    int level = 254;
    int offset = 40;
    int times = 1;
    PanoramaArea area{0, 0, kPanoramaW, kPanoramaH};
    std::function<void()> under;
};

// The same frame whether the target is cleared as a whole (`clearWhole`: the fade may be kept)
// or painted with a box (never kept).
void DrawPanoramaFrame(int target, const PanoramaScene& scene, bool clearWhole) {
    SetDrawTarget(target);
    SetDrawBrightness(255, 255, 255);
    SetDrawBlendMode(BlendMode::None, 255);
    if (clearWhole) ClearDrawTarget(scene.clear);
    else DrawBox(0, 0, kPanoramaW, kPanoramaH, scene.clear, true);
    if (scene.under) scene.under();
    SetDrawBlendMode(BlendMode::Alpha, scene.level);
    SetDrawArea(scene.area.x1, scene.area.y1, scene.area.x2, scene.area.y2);
    for (int i = 0; i < scene.times; ++i) {
        ASSERT_EQ(DrawImageRect(0, 0, scene.offset, 0, kPanoramaW - scene.offset, kPanoramaH, scene.source, false), 0);
        ASSERT_EQ(DrawImageRect(kPanoramaW - scene.offset, 0, 0, 0, scene.offset, kPanoramaH, scene.source, false), 0);
    }
    SetDrawArea(0, 0, 1 << 30, 1 << 30);
}

class KeptFade : public CompositorTest<kPanoramaW, kPanoramaH> {};

TEST_F(KeptFade, CopyGivesWhatAFreshFadeGives) {
    struct PanoramaChange {
        const char* what;
        std::function<void(PanoramaScene&)> apply;
    };
    const PanoramaChange changes[] = {
        {"nothing", [](PanoramaScene&) {}},
        {"a source pixel", [](PanoramaScene& s) { SetImagePixel(s.source, 100, 50, 0xFF123456u); }},
        {"the source replaced",
         [](PanoramaScene& s) {
             DeleteImage(s.source);
             s.source = MakePanorama(5);
         }},
        {"the clear colour", [](PanoramaScene& s) { s.clear = 0x405060; }},
        {"the fade", [](PanoramaScene& s) { s.level = 200; }},
        {"the offset", [](PanoramaScene& s) { s.offset = 41; }},
        {"the draw area",
         [](PanoramaScene& s) {
             s.area = PanoramaArea{0, 10, kPanoramaW, kPanoramaH - 10};
         }},
        {"a box under it", [](PanoramaScene& s) { s.under = [] { DrawBox(20, 20, 60, 60, 0xFF8000, true); }; }},
        {"drawn twice over itself", [](PanoramaScene& s) { s.times = 2; }},
    };
    SetDrawThreads(3);
    const int target = CreateDrawScreen(kPanoramaW, kPanoramaH, false),
              reference = CreateDrawScreen(kPanoramaW, kPanoramaH, false);
    for (const PanoramaChange& change : changes) {
        SCOPED_TRACE(change.what);
        PanoramaScene scene;
        scene.source = MakePanorama(3);
        for (int frame = 0; frame < 2; ++frame) DrawPanoramaFrame(target, scene, true);
        // By now both pieces come from the kept fade.
        const int before = CountKeptFadeCopies();
        DrawPanoramaFrame(target, scene, true);
        EXPECT_EQ(CountKeptFadeCopies() - before, 2);
        change.apply(scene);
        DrawPanoramaFrame(target, scene, true);
        DrawPanoramaFrame(reference, scene, false);
        const std::vector<uint32_t> got = GetImagePixels(target), want = GetImagePixels(reference);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "at " << i % kPanoramaW << ", " << i / kPanoramaW << std::hex << " " << got[i]
                                       << " fresh " << want[i];
        DeleteImage(scene.source);
    }
}

}  // namespace
