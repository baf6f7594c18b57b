#include "tools/demo/demo_shapes.h"

#include <initializer_list>
#include <utility>

#include "tools/demo/demo_images.h"
#include "tools/demo/demo_pictures.h"

namespace {

constexpr int32_t kPicture = 150, kWait = 180, kMessage = 101;
constexpr int32_t kShow = 0, kMove = 1, kErase = 2;
constexpr int32_t kString = 2 << 4, kSized = 3 << 4;
constexpr int32_t kCentre = 1 << 12;  // anchor 1
constexpr int32_t kTiled = 1 << 27;   // a framed window's edges and centre tiled
constexpr int32_t kRange = 1 << 24;
enum Arg { kTime = 3, kWidth = 4, kHeight = 5, kOpacity = 7, kX = 8, kY = 9, kZoom = 10, kAngle = 11, kColor = 13 };
const char* const kWindow = "Picture/demo_window.png";
const char* const kBoardChip = "CharaChip/demo_board.png";

// Packed brightness percentages: 100 keeps a channel, 0 removes it.
constexpr int32_t Colour(int r, int g, int b) { return r * 65536 + g * 256 + b; }

// 24 x 24, cut into 8 x 8 cells: wooden corners with a nail, planks along the edges, and a
// cork centre that the board tiles.
bool WriteWindow(const std::string& data) {
    Canvas window(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool cornerCell = (x < 8 || x >= 16) && (y < 8 || y >= 16);
            const bool centreCell = x >= 8 && x < 16 && y >= 8 && y < 16;
            uint32_t c;
            if (cornerCell) {
                c = (x % 8 == 3 || x % 8 == 4) && (y % 8 == 3 || y % 8 == 4) ? 0xFFD0D0D8u : 0xFF6A4020u;
            } else if (centreCell) {
                c = ((x * 7 + y * 3) % 5 == 0) ? 0xFFA07848u : 0xFFC89860u;
            } else {
                c = ((x < 8 || x >= 16) ? x % 4 == 0 : y % 4 == 0) ? 0xFF5A3418u : 0xFF8A5A30u;
            }
            window.Set(x, y, c);
        }
    return window.Save(data + kWindow);
}

// A wooden board on two posts with a paper pinned to it, the same in every cell of a
// four-direction chip.
bool WriteBoardChip(const std::string& data) {
    Canvas c(3 * 32, 4 * 32);
    for (int cell = 0; cell < 12; ++cell) {
        const int x0 = (cell % 3) * 32, y0 = (cell / 3) * 32;
        c.Rect(x0 + 6, y0 + 18, 3, 14, 0xFF5A3418u);  // posts
        c.Rect(x0 + 23, y0 + 18, 3, 14, 0xFF5A3418u);
        c.Rect(x0 + 2, y0 + 3, 28, 18, 0xFF6A4020u);  // board
        c.Rect(x0 + 4, y0 + 5, 24, 14, 0xFFC89860u);
        c.Rect(x0 + 9, y0 + 6, 14, 11, 0xFFF8F4E8u);  // the notice
        for (int line = 0; line < 3; ++line) c.Rect(x0 + 11, y0 + 8 + line * 3, 10, 1, 0xFF606060u);
        c.Set(x0 + 16, y0 + 6, 0xFFD03030u);
    }
    return c.Save(data + kBoardChip);
}

// The board opens below the board on the wall, its notes and marks appear one after another,
// and all of it fades away.
MapEventDef NoticeBoard(int id) {
    MapEventDef event;
    event.eventId = id;
    event.name = "掲示板";
    event.x = 12;
    event.y = 2;
    EventPage page;
    page.graphicFile = kBoardChip;
    std::vector<EventCommand>& c = page.commands.Edit();
    // Centred under the board (x 400), above the message window (y 292).
    c.push_back(DemoPicture(kShow | kSized, 50, {{kX, 190}, {kY, 40}, {kWidth, 420}, {kHeight, 240}, {kTime, 20}},
                            "<GRADY-113-001>"));
    c.push_back(DemoPicture(kShow | kSized | kTiled, 51,
                            {{kX, 200}, {kY, 50}, {kWidth, 400}, {kHeight, 220}, {kTime, 20}}, kWindow));
    c.push_back(MakeCommand({kWait, 20}));
    c.push_back(
        DemoPicture(kShow | kSized | kCentre, 52,
                    {{kX, 320}, {kY, 220}, {kWidth, 56}, {kHeight, 56}, {kTime, 15}, {kColor, Colour(100, 40, 40)}},
                    "<CIRCLE>"));
    c.push_back(
        DemoPicture(kShow | kSized | kCentre, 53,
                    {{kX, 400}, {kY, 220}, {kWidth, 56}, {kHeight, 50}, {kTime, 15}, {kColor, Colour(40, 100, 40)}},
                    "<TRI-UP>FRAME"));
    c.push_back(
        DemoPicture(kShow | kSized | kCentre, 54,
                    {{kX, 480}, {kY, 220}, {kWidth, 56}, {kHeight, 56}, {kTime, 15}, {kColor, Colour(40, 60, 100)}},
                    "<SQUARE>FRAME"));
    c.push_back(
        DemoPicture(kShow | kSized, 55,
                    {{kX, 260}, {kY, 178}, {kWidth, 280}, {kHeight, 0}, {kTime, 15}, {kColor, Colour(60, 40, 20)}},
                    "<LINE>"));
    // The note, in dark ink (text colour 3) with the day in red, flies in small and turned, and
    // settles straight at its full size, where it reads.
    c.push_back(
        DemoPicture(kShow | kString | kCentre, 56, {{kX, 400}, {kY, 116}, {kTime, 20}, {kZoom, 50}, {kAngle, -300}},
                    "\\c[3]お知らせ　Notice\n村の祭りは\\c[1]明日\\c[3]です\nThe village fair is \\c[1]tomorrow"));
    c.push_back(DemoPicture(kMove | kCentre, 56, {{kX, 400}, {kY, 116}, {kTime, 30}, {kZoom, 100}, {kAngle, 0}}, ""));
    c.push_back(MakeCommand({kWait, 30}));
    c.push_back(MakeCommand({kMessage}, {"掲示板に貼り紙がある。\nA notice is pinned to the board."}));
    c.push_back(MakeCommand({kPicture, kErase | kRange, 50, 30, 0, 0, 56}));
    event.pages = {page};
    return event;
}

}  // namespace

bool AddDemoShapes(GameDescription& game, const std::string& dataFolder) {
    if (game.maps.size() < 2) return false;
    std::vector<MapEventDef>& house = game.maps[1].map.events;
    house.push_back(NoticeBoard(static_cast<int>(house.size())));
    return dataFolder.empty() || (WriteWindow(dataFolder) && WriteBoardChip(dataFolder));
}
