#include "tools/demo/demo_map_sky.h"

#include <algorithm>
#include <cmath>

#include "tools/demo/demo_images.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kSkyFile = "Picture/demo_sky.png";
constexpr const char* kMistFile = "Picture/demo_mist.png";
constexpr int kForestMap = 2;
constexpr int kEmptyCell = 100000;
constexpr int32_t kVariableOperation = 121, kTransfer = 130;
constexpr int32_t kSystemValue = 9000000;  // + n: system value n
constexpr int32_t kFogNumber = 61, kFogOpacity = 65;

// A morning sky, light at the horizon, with a few soft clouds; it repeats seamlessly left to right.
Canvas Sky() {
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const int t = y * 255 / kHeight;
        c.Rect(0, y, kWidth, 1,
               0xFF000000u | static_cast<uint32_t>(60 + t / 3) << 16 | static_cast<uint32_t>(120 + t / 3) << 8 | 230u);
    }
    const int clouds[5][3] = {{80, 30, 22}, {250, 60, 30}, {420, 25, 18}, {560, 70, 26}, {330, 120, 20}};
    for (const auto& cloud : clouds)
        for (int k = -2; k <= 2; ++k)
            c.Disc(cloud[0] + k * cloud[2] * 2 / 3, cloud[1] + (k % 2) * 4, cloud[2] - std::abs(k) * 4, 0xFFF4F8FF);
    return c;
}

// Drifting mist: pale bands whose density rises and falls, mostly clear.
Canvas Mist() {
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double wave = std::sin(x * 2 * M_PI / kWidth * 2 + y * 0.03) + std::sin(y * 2 * M_PI / kHeight * 3);
            const int alpha = std::max(0, static_cast<int>(wave * 90));
            if (alpha > 0) c.Set(x, y, static_cast<uint32_t>(std::min(alpha, 200)) << 24 | 0xE8F0F0u);
        }
    return c;
}

EventCommand SetSystemValue(int32_t n, int32_t value) {
    return MakeCommand({kVariableOperation, kSystemValue + n, value, 0, 0});
}

}  // namespace

DatabaseTypeDesc DemoPanoramaFogType() {
    return DatabaseTypeDesc{"遠景・フォグ",
                            {{"画像", true}, {"速度X"}, {"速度Y"}, {"視差"}},
                            {{"空", {std::string(kSkyFile), 2, 0, 4}}, {"霧", {std::string(kMistFile), 6, 2, 1}}}};
}

bool AddDemoMapSky(GameDescription& game, const std::string& dataFolder) {
    if (game.maps.size() <= kForestMap) return false;
    MapData& forest = game.maps[kForestMap].map;
    // The top two rows stay open: the sky shows above the tree line.
    for (int x = 0; x < forest.settings.width; ++x) {
        for (int y = 0; y < 2; ++y) forest.layers[0][x][y] = forest.layers[1][x][y] = kEmptyCell;
        forest.layers[1][x][2] = kTree;
    }
    // The fairy's thanks leave the glade in a light mist.
    if (!forest.events.empty() && !forest.events[0].pages.empty()) {
        auto& commands = forest.events[0].pages[0].commands;
        commands.push_back(SetSystemValue(kFogOpacity, 110));
        commands.push_back(SetSystemValue(kFogNumber, 1));
    }
    // The mist stays in the forest: the way out clears it as the hero leaves, before the transfer.
    for (MapEventDef& event : forest.events) {
        if (event.name != "東の出口" || event.pages.empty()) continue;
        auto& commands = event.pages[0].commands.Edit();
        const auto transfer = std::find_if(commands.begin(), commands.end(),
                                           [](const EventCommand& command) { return command.args[0] == kTransfer; });
        if (transfer != commands.end()) commands.insert(transfer, SetSystemValue(kFogNumber, -1));
    }
    return Sky().Save(dataFolder + kSkyFile) && Mist().Save(dataFolder + kMistFile);
}
