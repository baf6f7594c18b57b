#include "screen/picture_list.h"

Game_PictureList g_PictureList;
