#pragma once
// The shown pictures, sorted by number, and the operations on ranges of them.
#include <deque>
#include <string>

#include "screen/game_picture.h"

// Records held in blocks: growing the list never reallocates it whole (an insertion moves the
// records on one side of it, one at a time), so no second copy of every record stands while it
// grows and the memory bound is what they take at the peak.
using PictureRecords = std::deque<Game_Picture>;

struct Game_PictureList {
    PictureRecords pictures;
    // What the pictures held at the last count, what was taken for them since, and whether a
    // show or copy past the bound was reported since (picture_memory.h).
    size_t countedBytes = 0, takenBytes = 0;
    bool refusalReported = false;

    // Removes every picture; with `releaseImages` the picture image registry is emptied too.
    void Clear(bool releaseImages);
    // The list's save form (picture_save.cpp): a 16-bit count and the records. A read that
    // fails leaves the list as it was; one that succeeds replaces it (live: releasing the
    // images of the pictures it held and loading those of the pictures read).
    bool WriteSave();
    bool ReadSave(bool live);
    bool operator==(const Game_PictureList&) const = default;
};

// Position of the first picture numbered at least `number`; the list length when none is.
int FindPicturePosition(int number);
// The picture with that number, or nullptr.
Game_Picture* FindPicture(int number);

// Shows every number first..last with `Show` (kind 4 when sized) or, for the four-corner form,
// `ShowFourCorner`, creating the pictures that do not exist.
void ShowPictureRange(int first, int last, const PictureShowArgs& args);
void ShowPictureRange2(int first, int last, const PictureShowArgs& args);
// Shows every number first..last as a string picture of the text args.source.
void ShowPictureRange3(int first, int last, const PictureShowArgs& args);
// 15 copy picture a onto the range, 16 move it there, 1001/1002 set/clear the mask flag; picture
// effects are not shown yet.
void OperatePictureRange(int first, int last, int code, int a1, int a2, int a3, int time);
// Copies (or moves) picture `source` to every number first..last.
void CopyPictureToRange(int first, int last, int source, bool move);

// Per-frame update of every picture; erased pictures with nothing queued are removed and images
// no picture shows any more are released.
void UpdatePictures();
// The four picture layers of the frame, by number: -100000 and below, -99999..-1, 0-99999, from
// 100000. Each is drawn at its own place in the draw pass.
enum class PictureLayer { BelowTiles = -2, AboveTiles = -1, BelowWindows = 0, AboveWindows = 1 };
inline constexpr PictureLayer kPictureLayers[] = {PictureLayer::BelowTiles, PictureLayer::AboveTiles,
                                                  PictureLayer::BelowWindows, PictureLayer::AboveWindows};
// Draws one layer in number order.
void DrawPictures(PictureLayer layer);
// Drops the registered images of that name (in either letter case) and loads every picture that
// shows one of them again, filtered pictures filtered again.
void ReloadPicturesUsingImage(const std::string& name);
// Releases the images of the names pictures stopped showing, unless another picture shows them.
void DropUnusedPictureImages();
