#pragma once
// Images of the game's files kept as kit handles, one entry per file name, each cut into a
// grid of cells that are sub-images of the whole image (no pixel copies).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/decoded_memory.h"
#include "platform/image_files.h"

// What an entry's pixels hold of the ledger and whether they may be let go while no one shows
// them; they are read again when the entry is next asked for.
struct CachedGraphicHold {
    std::string name;
    int64_t maxPixels = kMaxImagePixels;
    DecodedCharge charge;
    uint64_t lastFrame = 0;  // the drawn frame it was last asked for
    bool kept = false;       // its handles were handed out: never let go
    bool released = false;   // let go, read again when asked for
};

struct GraphicCacheRecord {
    // File name exactly as asked for (case matters) -> entry number, in order of addition.
    std::map<std::string, int> names;
    // Per entry: element 0 the whole image, then the cells row by row (1 + row x columns + column).
    std::vector<std::vector<int>> handles;
    std::vector<int> columns;
    std::vector<int> rows;
    std::vector<CachedGraphicHold> holds;
    // Names refused for want of room, with what the ledger held then: not tried again (nor
    // reported again) until it holds less.
    std::map<std::string, size_t> refused;
};

extern GraphicCacheRecord g_GraphicCache;

// Largest character chip or tileset image: these are cut into cells of a character's or a tile's
// size, and a few small files must not claim gigabytes between them.
constexpr int64_t kMaxChipImagePixels = 4096 * 4096;

// Loads a file of the data folder into the cache unless the name is there already. With size
// mode 1, x and y are the cell width and height in pixels; otherwise the numbers of columns and
// rows. False (with an error report for a missing or unreadable file, or an image of more than
// `maxPixels` pixels) when nothing is cached.
bool LoadGraphicFile(int x, int y, int sizeMode, const std::string& name, int64_t maxPixels = kMaxImagePixels);
// Handle `index` of a cached name's entry (0 the whole image, then the cells); -1 when none.
// Marks the entry shown this frame, reading it again when it was let go.
int GetCachedGraphic(const std::string& name, int index);
// An entry's handles, marked shown this frame and read again when they were let go; nullptr
// when there is no such entry or it can no longer be read.
const std::vector<int>* CachedGraphicHandles(int entry);
// The entry's handles are held elsewhere from now on: it is never let go.
void KeepCachedGraphic(int entry);
// Once a drawn frame: entries not asked for in this frame or the one before may be let go when
// the ledger needs room.
void NextCachedGraphicsFrame();
// After a screen-mode change. Mode 0 re-creates every image in place (same handles); mode 1
// deletes and creates them anew. False after the first file that cannot be opened.
bool ReloadCachedGraphics(int mode);
// Releases every handle and empties the cache.
bool ReleaseCachedGraphics();
// Uncached: the whole image's handle (-1 on failure); with a list and more than one column or
// row, the list is replaced by the whole image followed by the cells. `quiet` silences only the
// missing-file report. Its pixels are charged to the ledger until the whole image's handle is
// deleted.
int LoadImageDivided(int x, int y, std::vector<int>* handles, bool quiet, const std::string& name);
