/*
 * Looks up what a numbered picture shows, returned as a copy that outlives the record.
 */
#include "screen/picture_file_name.h"

#include "screen/picture_list.h"

std::string GetPictureFileName(int number) {
    const Game_Picture* picture = FindPicture(number);
    if (!picture) return "<<NotFound>>";
    return picture->stringPicture ? picture->text.text : picture->fileName;
}
