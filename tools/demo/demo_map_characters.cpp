/*
 * Edits the game description in memory, then draws and saves the shadow image. Edits whose table,
 * tileset or map is absent are skipped silently; the result reports only whether the image was
 * saved.
 */
#include "tools/demo/demo_map_characters.h"

#include "tools/demo/demo_images.h"

namespace {

constexpr int kShadowWidth = 24, kShadowHeight = 8;
constexpr int kPatterns = 3;
constexpr uint8_t kBushFlag = 0x40;

// One soft shadow per chip cell: three patterns by four directions, all alike.
Canvas ShadowChip() {
    Canvas c(kPatterns * kShadowWidth, 4 * kShadowHeight);
    for (int cell = 0; cell < 4 * kPatterns; ++cell) {
        const int x0 = (cell % kPatterns) * kShadowWidth, y0 = (cell / kPatterns) * kShadowHeight;
        for (int y = 0; y < kShadowHeight; ++y)
            for (int x = 0; x < kShadowWidth; ++x) {
                // Measures from the pixel's centre, scaled so that the ellipse has radius 1; the
                // half pixel keeps it symmetric. Pixel (0, 0) gives about -0.96 and -0.88, which
                // falls outside and stays transparent.
                const double dx = (x + 0.5 - kShadowWidth / 2.0) / (kShadowWidth / 2.0);
                const double dy = (y + 0.5 - kShadowHeight / 2.0) / (kShadowHeight / 2.0);
                if (dx * dx + dy * dy <= 1.0) c.Set(x0 + x, y0 + y, 0x60000000);
            }
    }
    return c;
}

// A ghost that drifts about the village, half see-through.
MapEventDef Ghost() {
    MapEventDef event;
    event.eventId = 23;
    event.name = "ゆうれい";
    event.x = 16;
    event.y = 4;
    EventPage page;
    page.graphicFile = "CharaChip/elder.png";
    page.opacity = 110;
    page.route.settings = {2, 2, 2, 4, 0x02, 0x1};  // random walk, slow
    page.commands = {MakeCommand({101}, {"……うらめしや。\n...Boo."})};
    event.pages = {page};
    return event;
}

}  // namespace

bool AddDemoCharacters(GameDescription& game, const std::string& dataFolder) {
    // ShadowChip uses the same constant for its columns, and CharacterChip also draws three, so
    // the option and the images have to change together.
    game.info.Options[7] = kPatterns;
    game.info.Options[5] = 1;  // characters cast the shadows of the system database's type 9
    std::vector<DatabaseTypeTable>& system = game.databases[2].types;
    // The checks run left to right, each guarding the index that the next one uses.
    if (system.size() > 9 && !system[9].rows.empty() && !system[9].rows[0].strings.empty())
        system[9].rows[0].strings[0] = "CharaChip/shadow.png";
    if (!game.tilesets.tilesets.empty()) {
        std::vector<int32_t>& flags = game.tilesets.tilesets[0].tileFlags;
        // Tileset cells start at flag index 32, so the flowers, tile 6, use entry 38 and the list
        // needs at least 39 entries. The |= keeps the tile's other flags.
        if (flags.size() > static_cast<size_t>(32 + kFlowers)) flags[32 + kFlowers] |= kBushFlag;
    }
    if (!game.maps.empty()) game.maps[0].map.events.push_back(Ghost());
    return ShadowChip().Save(dataFolder + "CharaChip/shadow.png");
}
