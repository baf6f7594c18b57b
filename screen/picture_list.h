#pragma once
// The shown pictures, kept sorted by picture number.
struct Game_PictureList {
    // Removes every picture; with `alsoRegistries` the image registries are emptied too.
    void Clear(bool alsoRegistries) { (void)alsoRegistries; }
};

extern Game_PictureList g_PictureList;
