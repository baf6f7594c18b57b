#include "world/game_character.h"

#include "core/process_settings.h"
#include "core/string_utils.h"
#include "world/current_map.h"

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
    std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int Wrap(int position, int span) {
    if (span <= 0) return position;
    position %= span;
    return position < 0 ? position + span : position;
}

}  // namespace

void Game_Character::Refresh(int mode) { calls.push_back(FormatString("Refresh %d", mode)); }

void Game_Character::MoveTo(int toX, int toY, int unit) {
    calls.push_back(FormatString("MoveTo %d %d %d", toX, toY, unit));
    x = unit == 0 ? toX * 2 : toX;
    y = unit == 0 ? toY * 2 : toY;
}

void Game_Character::MoveByPixels(int dx, int dy) { calls.push_back(FormatString("MoveByPixels %d %d", dx, dy)); }

void Game_Character::SetGraphic(const std::string& fileName) {
    calls.push_back("SetGraphic " + fileName);
    graphicFile = fileName;
    if (EndsWith(fileName, "TX.png") || EndsWith(fileName, "TX.PNG")) {
        chipKind = 2;
    } else if (EndsWith(fileName, "T.png") || EndsWith(fileName, "T.PNG")) {
        chipKind = 1;
    } else if (EndsWith(fileName, "$.png") || EndsWith(fileName, "$.PNG")) {
        chipKind = -1;
    } else {
        chipKind = 0;
    }
}

void Game_Character::SetOverlayGraphic(const std::string& fileName, int slot) {
    calls.push_back(FormatString("SetOverlayGraphic %s %d", fileName.c_str(), slot));
    if (slot >= 1 && slot <= static_cast<int>(overlayGraphics.size())) overlayGraphics[slot - 1] = fileName;
}

int Game_Character::ScreenX(bool wrap) const {
    int screen = (quarterX - g_CurrentMap.viewX) / 4;
    if (wrap && g_CurrentMap.loopHorizontal) screen = Wrap(screen, g_CurrentMap.widthTiles * TileSize);
    return screen;
}

int Game_Character::ScreenY(bool wrap) const {
    int screen = (quarterY - g_CurrentMap.viewY) / 4;
    if (wrap && g_CurrentMap.loopVertical) screen = Wrap(screen, g_CurrentMap.heightTiles * TileSize);
    return screen;
}

bool Game_Character::UpdateOffGridFlag() {
    int cell = 2 * TileSize;  // quarter pixels per half tile
    bool off = (quarterX - pixelOffsetX * 4) != x * cell || (quarterY - pixelOffsetY * 4) != y * cell;
    offGrid = off ? 1 : 0;
    return off;
}
