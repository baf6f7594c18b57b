#pragma once
#include <string>

// The shown pictures, kept sorted by picture number.
struct Game_PictureList {
    // Removes every picture; with `alsoRegistries` the image registries are emptied too.
    void Clear(bool alsoRegistries) { (void)alsoRegistries; }
};

extern Game_PictureList g_PictureList;

// Per-frame update of every picture; erased pictures with nothing queued are removed.
void UpdatePictures();
// Draws one layer in number order: 0 the numbers 0-99999, 1 from 100000, -1 -99999..-1,
// -2 -100000 and below.
void DrawPictures(int layer);
// Drops the cached graphic of the file and reloads every picture that shows it.
void ReloadPicturesUsingImage(const std::string& fileName);
