// The map-chip command (code 242): paints a rectangle of one layer of the loaded map with one chip
// and re-shapes the autotiles along the painted edge.
#include "commands/cmd_map_chip.h"

#include <algorithm>
#include <cstdint>

#include "core/chip_number.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "commands/command_handlers.h"

namespace {

// Paints a clipped rectangle of a map layer, then recomputes the autotile shapes on its rim and in
// the ring of cells around it. An autotile cell holds its kind times this unit plus a four-digit
// shape; smaller values are plain chips. Painting has to finish first, because each shape depends
// on the kinds of the eight neighbours.
constexpr int kAutotileUnit = 100000;

// The diagonal counts only when both sides match; otherwise the digit is 0 for none, 1 for
// vertical or 2 for horizontal.
int QuarterDigit(bool vertical, bool horizontal, bool diagonal) {
    if (vertical && horizontal) return diagonal ? 4 : 3;
    if (vertical) return 1;
    if (horizontal) return 2;
    return 0;
}

}  // namespace

// The array runs row by row with the cell itself at index 4, which is not read. The digits stand
// for top left, top right, bottom left and bottom right: if only the top left neighbour differs,
// the result is 3444.
int ComposeTileId(const bool same[9]) {
    return QuarterDigit(same[1], same[3], same[0]) * 1000 + QuarterDigit(same[1], same[5], same[2]) * 100 +
           QuarterDigit(same[7], same[3], same[6]) * 10 + QuarterDigit(same[7], same[5], same[8]);
}

uint8_t CmdChangeMapChip(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    const int layer = value(1);
    const int x = value(2);
    const int y = value(3);
    int w = value(4);
    int h = value(5);
    int chip = value(6);
    // The raw argument, not the value read from it, decides which conversion applies.
    if (CommandArg(command, 6) < 1000000) {
        chip = ConvertChipNumber(chip);
    } else {
        if (g_GameInfo.OldVariableChipNumbering() && chip >= 16) chip += 16;
    }

    CurrentMap& map = g_WorldState.currentMap;
    if (layer < 1 || layer > 3) return 1;
    if (chip < 0 || chip >= static_cast<int>(map.tileFlags.size())) return 1;
    MapLayer& cells = map.mapData.layers[static_cast<size_t>(layer - 1)];
    // The layer's own size bounds every index, whatever the map's declared size says.
    const int width = std::min(map.GetWidth(), static_cast<int>(cells.Width()));
    const int height = std::min(map.GetHeight(), static_cast<int>(cells.Height()));
    if (x < 0 || x >= width || y < 0 || y >= height) return 1;
    // Cuts the rectangle at the map edge: x 18 and w 5 on a width of 20 leave 2 columns.
    w = std::min(w, width - x);
    h = std::min(h, height - y);

    // Chip 3 becomes 404444, an autotile joined on all sides, and chip 40 becomes plain chip 8.
    const int32_t painted = chip < 32 ? (chip + 1) * kAutotileUnit + 4444 : chip - 32;
    for (int i = x; i < x + w; ++i) {
        for (int j = y; j < y + h; ++j) cells[static_cast<size_t>(i)][static_cast<size_t>(j)] = painted;
    }

    auto cell = [&](int i, int j) -> int32_t& { return cells[static_cast<size_t>(i)][static_cast<size_t>(j)]; };
    const int x0 = std::max(x - 1, 0);
    const int x1 = std::min(x + w + 1, width);
    const int y0 = std::max(y - 1, 0);
    const int y1 = std::min(y + h + 1, height);
    for (int i = x0; i < x1; ++i) {
        for (int j = y0; j < y1; ++j) {
            // Inner cells have only painted neighbours, so their 4444 is already right.
            bool inside = i > x && i < x + w - 1 && j > y && j < y + h - 1;
            if (inside) continue;
            const int a = cell(i, j) / kAutotileUnit;
            // Plain chips give 0 and chip 0 gives 1; neither is re-shaped.
            if (a < 2) continue;
            bool same[9];
            for (int k = 0; k < 9; ++k) {
                int ni = i + k % 3 - 1;
                int nj = j + k / 3 - 1;
                if (ni < 0 || ni >= width || nj < 0 || nj >= height) {
                    // Cells beyond the map count as matching, so autotiles run on past its border.
                    same[k] = true;
                } else {
                    int32_t v = cell(ni, nj);
                    same[k] = v >= a * kAutotileUnit && v <= a * kAutotileUnit + 99999;
                }
            }
            // Only the shape digits change, so cells visited later still see the right kind.
            cell(i, j) = a * kAutotileUnit + ComposeTileId(same);
        }
    }
    if (g_CoreState.systemState.ImageChipMode == 1) g_CoreState.runtime.chipSkipRebuild = 1;
    return 1;
}
