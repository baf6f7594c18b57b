#pragma once
// The images that pictures show, shared between pictures: one entry per (file name, columns,
// rows), holding the whole image and one derived handle per cell.
#include <string>
#include <vector>

struct PictureImageEntry {
    std::string fileName;               // exactly as the show passed it
    int columns = 1, rows = 1;          // as requested: part of the key
    int usedColumns = 1, usedRows = 1;  // 1 x 1 after a division error
    std::vector<int> cells;
    int kindBits = 0;  // 1 movie, 2 looping movie
    int image = -1;
    bool ownsImage = true;  // false for the screen captures, which the game state owns
    // A view of the pixels of the first entry of the same file (its image is not decoded again
    // for another division), released with its own handles and counted with that entry.
    bool sharesPixels = false;
    int width = 0, height = 0;
    int cellWidth = 0, cellHeight = 0;
    // Cut rectangles of cells derived once and kept until the entry goes.
    struct Cut {
        int cell, x, y, width, height, handle;
    };
    std::vector<Cut> cuts;
};

// A picture's filtered copy of its image with the cells cut from it, shared by pictures copied
// from one another until one of them filters it further.
struct FilteredPictureImage {
    int image = -1;
    std::vector<int> cells;
    int width = 0, height = 0;
    int users = 0;
    // The image it was made from, whether it is one whole cell (a cut picture), and the filters
    // applied to it in order: pictures filtered alike from one image share it.
    int source = -1;
    bool wholeCell = false;
    std::vector<std::vector<int>> filters;
};

struct PictureImageRegistry {
    std::vector<PictureImageEntry> entries;
    std::vector<FilteredPictureImage> filtered;
};

extern PictureImageRegistry g_PictureImageRegistry;

// Position of the entry with that key, or -1.
int FindPictureImage(const std::string& fileName, int columns, int rows);
// Releases the handles of every entry named fileName and removes them.
void ReleasePictureImages(const std::string& fileName);
// Releases every entry's handles and every filtered copy, and empties the registry.
void ClearPictureImages();
// The filtered copy whose image is `image`, or nullptr.
FilteredPictureImage* FindFilteredImage(int image);
// One user fewer of the filtered copy of `image`; the last one releases its handles.
void ReleaseFilteredImage(int image);
// A handle showing the rectangle of `cell`, derived once per registry entry; -1 when the cell
// belongs to no entry.
int CutPictureCell(int cell, int x, int y, int width, int height);
// Loads the entry's image again: into its handles (anew false; captures and movies stay as they
// are), or into new handles with its cells cut again (anew true; captures take the current capture
// handle). The old handles are released; an image that no longer loads leaves the entry empty.
void ReloadPictureImage(PictureImageEntry& entry, bool anew);
// The data-folder path of a picture source; names beginning with "<<" lie in the game folder.
std::string PicturePath(const std::string& fileName);
