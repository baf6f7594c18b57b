#include "screen/picture_list.h"

Game_PictureList g_PictureList;

// No picture can be shown until the picture system exists.
void UpdatePictures() {}
void DrawPictures(int) {}
void ReloadPicturesUsingImage(const std::string&) {}
