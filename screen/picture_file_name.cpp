#include "screen/picture_file_name.h"

// No picture can be shown until the picture system exists.
std::string GetPictureFileName(int) { return "<<NotFound>>"; }
