#pragma once
// Font handles by face and size, and the face slots chosen for the interface language.
struct FontCache {};

extern FontCache g_FontCache;
void SelectFontFaceByLanguage(FontCache& cache);
// Builds the icon table from the game's icon files.
void LoadIconList();
