#include "screen/picture_list.h"

#include <algorithm>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/movie.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/long_work.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_images.h"
#include "screen/picture_memory.h"
#include "screen/screen_mask.h"
#include "screen/screen_state.h"

namespace {

// A range this long is warned about; a longer one than the hard bound would only fill memory
// with records no game can show (each number needs at least one sprite of 32000), so it is
// refused after the warning.
constexpr long long kWarnedRange = 10000;
constexpr long long kMaxRange = 100000;

void NoteCaller(Game_Picture& p) {
    p.shownByMap = g_WorldState.currentMap.mapId;
    p.shownByEvent = g_CoreState.runningMapEventId;
    p.shownByCommon = g_CoreState.runningCommonEventId;
    p.shownByLine = g_CoreState.runningLine;
}

// False when the range is refused; a long range is warned about.
bool CheckRange(int first, int last) {
    long long span = std::llabs(static_cast<long long>(last) - first);
    if (span < kWarnedRange) return true;
    ShowErrorBox(
        true,
        TranslateMessageUtf8(
            L"[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"),
        FormatString("%d - %d", first, last), DescribeExecutionPoint());
    return span < kMaxRange;
}

// Records first..last lacks: the range less the pictures already in it.
size_t MissingPictures(int first, int last) {
    if (first > last) return 0;
    const size_t present = static_cast<size_t>(FindPicturePosition(last)) - FindPicturePosition(first) +
                           (FindPicture(last) != nullptr ? 1 : 0);
    return static_cast<size_t>(static_cast<long long>(last) - first + 1) - present;
}

// Gives every number first..last that has none a fresh record, the range's records keeping their
// contents, and returns the position of `first`. The missing records go in at once, so the records
// after the range move once, not once for each.
size_t MakeRangeRecords(int first, int last, size_t missing) {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    const size_t begin = static_cast<size_t>(FindPicturePosition(first));
    if (missing == 0) return begin;
    const size_t end = static_cast<size_t>(FindPicturePosition(last)) + (FindPicture(last) != nullptr ? 1 : 0);
    pictures.insert(pictures.begin() + static_cast<std::ptrdiff_t>(end), missing, Game_Picture());
    // From the top down each record moves up to its number's place, which is never below it.
    size_t from = end;
    for (long long n = last; n >= first; --n) {
        const size_t to = begin + static_cast<size_t>(n - first);
        if (from > begin && pictures[from - 1].number == n) {
            --from;
            if (to != from) pictures[to] = std::move(pictures[from]);
        } else {
            pictures[to] = Game_Picture();
            pictures[to].number = static_cast<int>(n);
        }
    }
    return begin;
}

// textBytes: what each picture of the range keeps of a string picture's text.
template <class Show>
void ShowRange(int first, int last, size_t textBytes, Show show) {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    if (!CheckRange(first, last)) return;
    const size_t count = first > last ? 0 : static_cast<size_t>(static_cast<long long>(last) - first + 1);
    const size_t missing = MissingPictures(first, last);
    if (!TakePictureRecords(missing, PictureHeapBytes(Game_Picture())) || !TakePictureMemory(count * textBytes)) return;
    size_t p = MakeRangeRecords(first, last, missing);
    for (long long n = first; n <= last; ++n, ++p) {
        // A range of long texts copies each: a close ends the game between two of them.
        if (LongWorkMustStop()) return;
        show(pictures[p]);
        NoteCaller(pictures[p]);
    }
}

PictureLayer LayerOf(int number) {
    if (number <= -100000) return PictureLayer::BelowTiles;
    if (number < 0) return PictureLayer::AboveTiles;
    if (number < 100000) return PictureLayer::BelowWindows;
    return PictureLayer::AboveWindows;
}

}  // namespace

void Game_PictureList::Clear(bool releaseImages) {
    // Filtered copies are held by the pictures of the running game; a save slot's copy of the
    // list shows them through handles it does not hold.
    if (this == &g_ScreenState.pictureList)
        for (Game_Picture& p : pictures) p.RemovePictureFilters();
    pictures.clear();
    if (releaseImages) ClearPictureImages();
    CountPictureMemory();
}

int FindPicturePosition(int number) {
    const PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    auto it = std::lower_bound(pictures.begin(), pictures.end(), number,
                               [](const Game_Picture& p, int n) { return p.number < n; });
    return static_cast<int>(it - pictures.begin());
}

Game_Picture* FindPicture(int number) {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    size_t i = static_cast<size_t>(FindPicturePosition(number));
    return i < pictures.size() && pictures[i].number == number ? &pictures[i] : nullptr;
}

void ShowPictureRange(int first, int last, const PictureShowArgs& args) {
    ShowRange(first, last, 0, [&](Game_Picture& p) { p.Show(args); });
}

void ShowPictureRange2(int first, int last, const PictureShowArgs& args) {
    ShowRange(first, last, 0, [&](Game_Picture& p) { p.ShowFourCorner(args); });
}

void ShowPictureRange3(int first, int last, const PictureShowArgs& args) {
    // The text, the copy the text engine walks and the one it last started.
    ShowRange(first, last, 3 * args.source.size(), [&](Game_Picture& p) { p.ShowString(args); });
}

void OperatePictureRange(int first, int last, int code, int a1, int a2, int a3, int time) {
    if (code == 15 || code == 16) {
        CopyPictureToRange(first, last, a1, code == 16);
        return;
    }
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    for (size_t i = static_cast<size_t>(FindPicturePosition(first)); i < pictures.size() && pictures[i].number <= last;
         ++i) {
        if (code == 1001 || code == 1002) {
            pictures[i].maskFlag = code == 1001 ? 1 : 0;
        } else {
            pictures[i].ApplyEffect(code, a1, a2, a3, time);
        }
    }
}

void CopyPictureToRange(int first, int last, int source, bool move) {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    Game_Picture* found = FindPicture(source);
    if (!found || (first == last && first == source)) return;
    if (first > last) std::swap(first, last);
    if (!CheckRange(first, last)) return;
    // Copies share the filtered copy of the image: only what each record holds is new.
    const size_t count = static_cast<size_t>(static_cast<long long>(last) - first + 1);
    const size_t heap = PictureHeapBytes(*found);
    Game_Picture copy = *found;
    if (!TakePictureRecords(MissingPictures(first, last), heap) || !TakePictureMemory(count * heap)) return;
    copy.ShareFilteredImage();  // kept while the copies are made, whatever they replace
    if (move) {
        const size_t at = static_cast<size_t>(FindPicturePosition(source));
        pictures[at].RemovePictureFilters();
        pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(at));
    }
    size_t p = MakeRangeRecords(first, last, MissingPictures(first, last));
    for (long long n = first; n <= last; ++n, ++p) {
        pictures[p].RemovePictureFilters();
        pictures[p] = copy;
        pictures[p].ShareFilteredImage();
        pictures[p].number = static_cast<int>(n);
        NoteCaller(pictures[p]);
    }
    copy.DropFilteredImage();
}

void UpdatePictures() {
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    // The movie clock runs with game updates, so movie frames are the same in every run.
    AdvanceMovies(std::max(g_UpdateDivider, 1) * 1000.0 / 60);
    for (Game_Picture& p : pictures) p.Update();
    // Records keep their order; runs of removable ones go in one pass.
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [](const Game_Picture& p) { return p.erased && p.delayedOperations.empty(); }),
                   pictures.end());
    DropUnusedPictureImages();
    CountPictureMemory();
}

void DropUnusedPictureImages() {
    if (g_ReleasedImageNames.empty()) return;
    for (const auto& entry : g_ReleasedImageNames) {
        const std::string& name = entry.first;
        auto owner = g_ReleasedImageOwners.find(name);
        bool used = std::any_of(g_ScreenState.pictureList.pictures.begin(), g_ScreenState.pictureList.pictures.end(),
                                [&](const Game_Picture& p) {
                                    bool releaser = owner != g_ReleasedImageOwners.end() && p.number == owner->second &&
                                                    p.erased;
                                    return p.fileName == name && !releaser && !p.erased;
                                });
        if (!used) ReleasePictureImages(name);
    }
    g_ReleasedImageNames.clear();
    g_ReleasedImageOwners.clear();
}

void DrawPictures(PictureLayer layer) {
    // Many turned and zoomed pictures are composed together, in bands on several threads.
    BeginDrawBatch();
    for (Game_Picture& p : g_ScreenState.pictureList.pictures)
        if (LayerOf(p.number) == layer) p.Draw(p.Place());
    EndDrawBatch();
    if (g_ScreenMask.active == 1) SetMaskUse(false);
}

void ReloadPicturesUsingImage(const std::string& name) {
    // Names match in either letter case (a-z only), as the game's file system does.
    auto capitals = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    const std::string key = capitals(name);
    std::vector<std::string> named;
    for (const PictureImageEntry& e : g_PictureImageRegistry.entries)
        if (capitals(e.fileName) == key && std::find(named.begin(), named.end(), e.fileName) == named.end())
            named.push_back(e.fileName);
    for (const std::string& fileName : named) ReleasePictureImages(fileName);
    for (Game_Picture& p : g_ScreenState.pictureList.pictures) {
        if (capitals(p.fileName) != key || p.erased) continue;
        const std::string fileName = p.fileName;
        int columns = p.columns, rows = p.rows;
        std::vector<int> previous = p.previousSubImages;
        const bool filtered = p.filteredImage != -1;
        std::vector<std::vector<int>> filters = p.filters;
        p.RemovePictureFilters();  // the copy was made from the old image
        // A sized picture's columns and rows are its width and height: its image has 3 x 3 cells.
        p.LoadImage(p.sizedPicture ? 3 : columns, p.sizedPicture ? 3 : rows, fileName);
        if (p.sizedPicture) p.columns = columns, p.rows = rows;
        // A cut picture stays the size of its rectangle on the new image.
        if (p.cutSwitch == 1) {
            p.cellWidth = std::min(p.cellWidth, p.cutWidth);
            p.cellHeight = std::min(p.cellHeight, p.cutHeight);
        }
        p.previousSubImages = std::move(previous);
        if (filtered) {
            p.filters = std::move(filters);
            p.ReapplyPictureFilters();
        }
    }
}
