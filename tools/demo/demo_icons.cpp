/*
 * Draws two icons, extends the text colour table and inserts a message that uses both into
 * matching common events. AddDemoIcons edits the game description in memory before it saves the
 * images and the list that names them, so a false result still leaves the description changed.
 */
#include "tools/demo/demo_icons.h"

#include "tools/demo/demo_images.h"

namespace {

constexpr int32_t kMessage = 101;
constexpr int kColourType = 12;
constexpr int kRubyColourRow = 13;
constexpr int kIconSize = 24;

// Icon 1 a coin, icon 2 a heart.
Canvas Coin() {
    Canvas c(kIconSize, kIconSize);
    c.Disc(12, 12, 10, 0xFF8A5A10);
    c.Disc(12, 12, 9, 0xFFF0C030);
    c.Disc(10, 10, 3, 0xFFFFF0A0);
    return c;
}

Canvas Heart() {
    Canvas c(kIconSize, kIconSize);
    c.Disc(8, 9, 5, 0xFFE03048);
    c.Disc(16, 9, 5, 0xFFE03048);
    // Rows narrow by a pixel on each side to form the point: row 0 is 18 wide from x = 3, row 8 is
    // 2 wide from x = 11, and row 9 has width 0 and draws nothing.
    for (int row = 0; row < 10; ++row) c.Rect(3 + row, 11 + row, 18 - 2 * row, 1, 0xFFE03048);
    c.Disc(7, 7, 1, 0xFFFFC0C8);
    return c;
}

// The text colours get rows up to the ruby row, which is a soft yellow.
void AddRubyColour(GameDescription& game) {
    DatabaseFiles& system = game.databases[2];
    // Without the colour type the table is skipped, and the icons are still written.
    if (static_cast<int>(system.types.size()) <= kColourType) return;
    DatabaseTypeTable& colours = system.types[kColourType];
    DatabaseTypeDef& names = system.typeDefs[kColourType];
    // New rows copy the first one, so the table must not be empty. From 10 rows, rows 10 to 12
    // turn white and row 13 gets the ruby name; a table with 14 rows or more is not grown.
    while (static_cast<int>(colours.rows.size()) <= kRubyColourRow) {
        DatabaseRow row = colours.rows.front();
        row.numbers = {255, 255, 255};
        colours.rows.push_back(row);
        names.dataNames.push_back(colours.rows.size() == kRubyColourRow + 1 ? "ルビ" : "白");
    }
    colours.rows[kRubyColourRow].numbers = {255, 230, 140};
}

}  // namespace

bool AddDemoIcons(GameDescription& game, const std::string& dataFolder) {
    AddRubyColour(game);
    for (CommonEvent& event : game.commonEvents) {
        // The empty check also keeps begin() + 1 valid for the insertion.
        if (event.name != "はじめのあいさつ" || event.commands.empty()) continue;
        event.commands.insert(
            event.commands.begin() + 1,
            MakeCommand({kMessage},
                        {"\\i[1]コインや\\i[2]ハートのアイコン、\\r[漢字,かんじ]にはふりがな。\n"
                         "Icons \\i[1] \\i[2] sit in the text, and \\r[ruby,annotation] floats above it."}));
    }
    if (!Coin().Save(dataFolder + "BasicData/icon0001.png") || !Heart().Save(dataFolder + "BasicData/icon0002.png"))
        return false;
    const std::string list = "icon0001.png\r\nicon0002.png\r\n";
    return WriteBytesToFile(dataFolder + "BasicData/EncodedIconList.xxxxx",
                            std::vector<uint8_t>(list.begin(), list.end()));
}
