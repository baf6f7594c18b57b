#include "screen/picture_file_name.h"

#include "screen/picture_list.h"

std::string GetPictureFileName(int number) {
    const Game_Picture* picture = FindPicture(number);
    return picture ? picture->fileName : "<<NotFound>>";
}
