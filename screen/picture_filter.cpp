// Image filters of pictures: each picture filters a private copy of its image, so the shared
// image and the other pictures showing it stay as they are.
#include <algorithm>
#include <climits>

#include "platform/graphics.h"
#include "screen/game_picture.h"

namespace {

enum FilterKind { kHueShift = 0, kHueSet = 1, kBlur = 2, kInvert = 3, kLevels = 5 };

// Filters accumulate, and a game may add one every frame: a list this long is a runaway loop,
// and each entry would be replayed on every copy and reload.
constexpr size_t kMaxFilters = 1000;

int BlurWidth(int a1) { return a1 < 8 ? 8 : a1 <= 11 ? 16 : 32; }

// clamp(a1, 0, 16) x (a1 + 1) x 10, in 64 bits: a large a1 must not wrap to a negative strength.
int BlurStrength(int a1) {
    long long s = static_cast<long long>(std::clamp(a1, 0, 16)) * (static_cast<long long>(a1) + 1) * 10;
    return static_cast<int>(std::clamp<long long>(s, 0, INT_MAX));
}

int Level(int v) { return std::clamp(v, 0, 255); }

}  // namespace

void Game_Picture::AddPictureFilter(std::vector<int> entry) {
    if (stringPicture || shapeKind >= 0 || movie || filters.size() >= kMaxFilters) return;
    filters.push_back(std::move(entry));
    ApplyPictureFilter(filters.back());
}

void Game_Picture::ApplyPictureFilter(const std::vector<int>& entry) {
    if (shapeKind >= 0 || stringPicture || entry.size() < 5) return;
    PreparePictureFilterImage();
    const int a1 = entry[1], a2 = entry[2], a3 = entry[3];
    switch (entry[0]) {
        case kHueShift: ApplyHsbFilter(imageHandle, false, ((a1 % 360) + 180) % 360 - 180, a2, a3); break;
        case kHueSet: ApplyHsbFilter(imageHandle, true, a1, a2, a3); break;
        case kBlur: ApplyGaussianFilter(imageHandle, BlurWidth(a1), BlurStrength(a1)); break;
        case kInvert: ApplyInvertFilter(imageHandle); break;
        case kLevels: ApplyLevelFilter(imageHandle, Level(a1), Level(a2), 100, Level(a3), Level(entry[4])); break;
        default: break;
    }
}

void Game_Picture::PreparePictureFilterImage() {
    if (filteredImage != -1) return;
    // The copy is made from the pixels already loaded, whatever they came from: a file, a cut, or
    // a screen capture.
    const int copy = CreateImageCopy(imageHandle);
    if (copy == -1) return;
    filteredImage = copy;
    unfilteredImage = imageHandle;
    unfilteredSubImages = subImages;
    imageHandle = copy;
    subImages.clear();
    if (cutSwitch == 1) {
        int width = 0, height = 0;
        GetImageSize(copy, width, height);
        subImages.push_back(DeriveSubImage(copy, 0, 0, width, height));
        return;
    }
    const int across = sizedPicture ? 3 : std::max(columns, 1), down = sizedPicture ? 3 : std::max(rows, 1);
    int width = 0, height = 0;
    GetImageSize(copy, width, height);
    const int w = sizedPicture ? width / 3 : cellWidth, h = sizedPicture ? height / 3 : cellHeight;
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c) subImages.push_back(DeriveSubImage(copy, c * w, r * h, w, h));
}

void Game_Picture::RemovePictureFilters() {
    filters.clear();
    if (filteredImage == -1) return;
    for (int cell : subImages) DeleteImage(cell);
    DeleteImage(filteredImage);
    imageHandle = unfilteredImage;
    subImages = std::move(unfilteredSubImages);
    unfilteredSubImages.clear();
    filteredImage = unfilteredImage = -1;
}

void Game_Picture::RemoveFiltersAndRecut() {
    // The shared cells come back with the shared image; a picture without a copy keeps its list.
    if (filteredImage != -1) RemovePictureFilters();
}

void Game_Picture::ReapplyPictureFilters() {
    if (filteredImage != -1) {
        // The copy belongs to another record (a copied picture) or is gone with its image.
        imageHandle = unfilteredImage;
        subImages = std::move(unfilteredSubImages);
        unfilteredSubImages.clear();
        filteredImage = unfilteredImage = -1;
    }
    if (filters.empty() || imageHandle == 0 || imageHandle == -1) return;
    for (const std::vector<int>& entry : filters) ApplyPictureFilter(entry);
}
