#include "screen/font_cache.h"

FontCache g_FontCache;
void SelectFontFaceByLanguage(FontCache&) {}
void LoadIconList() {}
