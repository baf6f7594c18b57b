#include "screen/picture_reload.h"

#include <algorithm>

#include "platform/graphics.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"

namespace {

// The registry entry whose cells (before the reload) held `cell`, or -1.
int EntryOfCell(const std::vector<std::vector<int>>& oldCells, int cell) {
    for (size_t i = 0; i < oldCells.size(); ++i)
        if (std::find(oldCells[i].begin(), oldCells[i].end(), cell) != oldCells[i].end()) return static_cast<int>(i);
    return -1;
}

// The picture takes the entry's new handles; its cut cell size stays unless the image changed size.
void TakeNewHandles(Game_Picture& p, const PictureImageEntry& e) {
    // The copy was made from the old image; the filters are applied again below.
    p.DropFilteredImage();
    p.imageHandle = e.image;
    p.subImages = p.previousSubImages = e.cells;
    if (e.width != p.imageWidth || e.height != p.imageHeight) {
        p.cellWidth = p.previousCellWidth = e.cellWidth;
        p.cellHeight = p.previousCellHeight = e.cellHeight;
    }
    p.imageWidth = e.width;
    p.imageHeight = e.height;
    p.movie = e.kindBits & 1;
    p.ReapplyPictureFilters();
}

}  // namespace

void ReloadPictureImages(int mode) {
    std::vector<PictureImageEntry>& entries = g_PictureImageRegistry.entries;
    std::vector<std::vector<int>> oldCells;
    for (const PictureImageEntry& e : entries) oldCells.push_back(e.cells);
    for (PictureImageEntry& e : entries) ReloadPictureImage(e, mode == 1);
    for (Game_Picture& p : g_ScreenState.pictureList.pictures)
        if (p.moviePosition >= 0) p.moviePending = 1;
    if (mode != 1) return;
    // Pictures find their entry by the cells they showed: a cut or a capture is registered under
    // another name than the picture's source text, and handles are never given twice.
    for (Game_Picture& p : g_ScreenState.pictureList.pictures) {
        const std::vector<int>& shared = p.filteredImage != -1 ? p.unfilteredSubImages : p.subImages;
        const int entry = shared.empty() ? -1 : EntryOfCell(oldCells, shared.front());
        if (entry >= 0) TakeNewHandles(p, entries[static_cast<size_t>(entry)]);
    }
}
