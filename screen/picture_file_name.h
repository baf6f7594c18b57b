#pragma once
#include <string>

// The image file name of the shown picture with that number, its text for a string picture, or
// "<<NotFound>>" when no picture has the number.
std::string GetPictureFileName(int number);
