// Image filters of pictures: a picture filters a copy of its image, so the shared image and the
// other pictures showing it stay as they are. Copies of a filtered picture share its copy until
// one of them is filtered further.
#include <algorithm>
#include <climits>

#include "platform/graphics.h"
#include "screen/game_picture.h"
#include "screen/picture_images.h"
#include "screen/picture_memory.h"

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
    // A filter that found no room for its copy is not applied, and not listed either.
    if (ApplyPictureFilter(entry)) filters.push_back(std::move(entry));
}

bool Game_Picture::ApplyPictureFilter(const std::vector<int>& entry) {
    if (shapeKind >= 0 || stringPicture || entry.size() < 5) return false;
    if (!PreparePictureFilterImage()) return false;
    const int a1 = entry[1], a2 = entry[2], a3 = entry[3];
    switch (entry[0]) {
        case kHueShift: ApplyHsbFilter(imageHandle, false, ((a1 % 360) + 180) % 360 - 180, a2, a3); break;
        case kHueSet: ApplyHsbFilter(imageHandle, true, a1, a2, a3); break;
        case kBlur: ApplyGaussianFilter(imageHandle, BlurWidth(a1), BlurStrength(a1)); break;
        case kInvert: ApplyInvertFilter(imageHandle); break;
        case kLevels: ApplyLevelFilter(imageHandle, Level(a1), Level(a2), 100, Level(a3), Level(entry[4])); break;
        default: break;
    }
    FindFilteredImage(filteredImage)->filters.push_back(entry);
    return true;
}

bool Game_Picture::PreparePictureFilterImage() {
    FilteredPictureImage* shared = FindFilteredImage(filteredImage);
    if (shared && shared->users == 1) return true;
    // A first filter copies the shared image; a further one on a copy other pictures show too
    // copies that, so they keep what they show. The copy is made from the pixels already
    // loaded, whatever they came from: a file, a cut, or a screen capture.
    const int from = shared ? shared->image : imageHandle;
    int width = 0, height = 0;
    if (GetImageSize(from, width, height) != 0) return false;
    if (!TakePictureMemory(ImageMemoryBytes(width, height))) return false;
    const int copy = CreateImageCopy(from);
    if (copy == -1) return false;
    FilteredPictureImage made;
    made.image = copy;
    made.width = width, made.height = height;
    made.users = 1;
    made.wholeCell = cutSwitch == 1;
    if (shared) {
        made.source = shared->source;
        made.filters = shared->filters;
        --shared->users;
    } else {
        made.source = imageHandle;
        unfilteredImage = imageHandle;
        unfilteredSubImages = subImages;
    }
    if (made.wholeCell) {
        made.cells.push_back(DeriveSubImage(copy, 0, 0, width, height));
    } else {
        // A picture may ask for more cells than its image was cut into (a division that fell back
        // to one cell): the copy is cut as the image was.
        const bool oneCell = subImages.size() == 1;
        const int across = sizedPicture ? 3 : oneCell ? 1 : std::max(columns, 1);
        const int down = sizedPicture ? 3 : oneCell ? 1 : std::max(rows, 1);
        const int w = sizedPicture ? width / 3 : cellWidth, h = sizedPicture ? height / 3 : cellHeight;
        for (int r = 0; r < down; ++r)
            for (int c = 0; c < across; ++c) made.cells.push_back(DeriveSubImage(copy, c * w, r * h, w, h));
    }
    filteredImage = imageHandle = copy;
    subImages = made.cells;
    g_PictureImageRegistry.filtered.push_back(std::move(made));
    return true;
}

void Game_Picture::RemovePictureFilters() {
    filters.clear();
    DropFilteredImage();
}

void Game_Picture::DropFilteredImage() {
    if (filteredImage == -1) return;
    ReleaseFilteredImage(filteredImage);
    imageHandle = unfilteredImage;
    subImages = std::move(unfilteredSubImages);
    unfilteredSubImages.clear();
    filteredImage = unfilteredImage = -1;
}

void Game_Picture::RemoveFiltersAndRecut() {
    // The shared cells come back with the shared image; a picture without a copy keeps its list.
    if (filteredImage != -1) RemovePictureFilters();
}

void Game_Picture::ShareFilteredImage() {
    if (FilteredPictureImage* shared = FindFilteredImage(filteredImage)) ++shared->users;
}

void Game_Picture::ReapplyPictureFilters() {
    if (filteredImage != -1 || filters.empty() || imageHandle == 0 || imageHandle == -1) return;
    // A picture filtered alike from the same image shows the copy already made.
    for (FilteredPictureImage& f : g_PictureImageRegistry.filtered) {
        if (f.source != imageHandle || f.wholeCell != (cutSwitch == 1) || f.filters != filters) continue;
        ++f.users;
        unfilteredImage = imageHandle;
        unfilteredSubImages = subImages;
        filteredImage = imageHandle = f.image;
        subImages = f.cells;
        return;
    }
    // Without room for the copy the picture shows its image unfiltered; its list stays.
    for (const std::vector<int>& entry : filters) ApplyPictureFilter(entry);
}
