#include "core/image_cache.h"

// No image is cached before the image cache exists.
void ReleaseCachedGraphics() {}
