#pragma once
// Font files shipped beside the game ("*.ttf", "*.ttc", "*.otf", "*.fnt" in the game folder,
// "*.ttf" and "*.ttc" in the data folder) are registered for this process only.
void RegisterPrivateFonts();
void UnregisterPrivateFonts();
