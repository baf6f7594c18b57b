#include "screen/screen_mask.h"

ScreenMask g_ScreenMask;
