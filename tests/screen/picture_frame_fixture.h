#pragma once
// Pictures drawn into the back screen over a dark ramp and compared with stored frames.
#include "screen/picture_list.h"
#include "tests/screen/picture_fixture.h"
#include "tests/support/reference_image.h"

class PictureFrame : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // A frame of its own per picture image: a 4 x 4 checker of two colours with a corner dot.
        int image = CreateImage(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) SetImagePixel(image, x, y, ((x / 4 + y / 4) % 2 ? 0xFFE0C020u : 0xFF2060E0u));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) SetImagePixel(image, x, y, 0xFFFFFFFFu);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + "c.png"), 0);
        DeleteImage(image);
    }
    // Clears the screen to a dark ramp and draws every layer.
    void DrawFrame() {
        SetDrawTarget(GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        for (int x = 0; x < kWidth; x += 8) DrawBox(x, 0, x + 8, kHeight, 0x303030u + (x / 8) * 0x080808u, true);
        for (PictureLayer layer : kPictureLayers) DrawPictures(layer);
    }
    void Expect(const std::string& name) {
        ExpectImageMatchesReference(GetBackScreen(), "screen/reference/" + name + ".png");
    }
    static PictureShowArgs At(int x, int y, int anchor, int zoom) {
        PictureShowArgs a = Image("c.png", x, y);
        a.anchor = anchor;
        a.zoomX = a.zoomY = zoom;
        return a;
    }
};
