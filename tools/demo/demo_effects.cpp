#include "tools/demo/demo_effects.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/demo/demo_images.h"
#include "tools/gamedata/movie_writer.h"

namespace {

constexpr int32_t kPicture = 150, kEffect = 290, kWait = 180, kMessage = 101;
constexpr int32_t kCentre = 1 << 12;  // anchor 1
enum Arg { kTime = 3, kOpacity = 7, kX = 8, kY = 9, kZoom = 10, kColor = 13, kRangeEnd = 15 };
enum Effect { kPulse = 17, kSwing = 3, kHueShift = 21, kBlur = 23, kRemoveFilters = 27, kMovieSpeed = 18 };

// "_loop." in the name: the movie starts again when it ends.
const char* const kMovie = "Picture/demo_orb_loop.ogv";
const char* const kTitle = "Picture/demo_title.png";
const char* const kBallChip = "CharaChip/demo_crystal_ball.png";
// The ball stands on the house's table; its visions show above and below it.
constexpr int kBallX = 14, kBallY = 4;
constexpr int kBallCentreX = kBallX * 32 + 16, kBallCentreY = kBallY * 32 + 16;
constexpr int32_t kMoviePicture = -60;
constexpr int kFadeFrames = 30;

EventCommand Show(int32_t number, int32_t x, int32_t y, int32_t zoom, const std::string& name) {
    std::vector<int32_t> args(20, 0);
    args[0] = kPicture;
    args[1] = kCentre;
    args[2] = number;
    args[4] = args[5] = args[6] = 1;
    args[kOpacity] = 255;
    args[kX] = x;
    args[kY] = y;
    args[kZoom] = args[19] = zoom;
    args[kTime] = 20;
    args[kColor] = 0x646464;
    args[kRangeEnd] = number;
    return MakeCommand(std::move(args), {name});
}
EventCommand PictureEffect(Effect code, int32_t number, int32_t a1, int32_t a2 = 0, int32_t a3 = 0, int32_t time = 0) {
    return MakeCommand({kEffect, code << 4, time, number, number, a1, a2, a3});
}
EventCommand Wait(int frames) { return MakeCommand({kWait, frames}); }
EventCommand Say(const std::string& text) { return MakeCommand({kMessage}, {text}); }

// A glowing orb whose bands of colour swirl: 30 frames at 10 a second.
bool WriteMovie(const std::string& path) {
    MovieDescription orb;
    orb.width = 64, orb.height = 48, orb.frames = 30;
    orb.pixel = [](int f, int x, int y) -> uint32_t {
        const double dx = x - 32, dy = y - 24, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
        if (d > 22) return 0x101020;
        const double t = f * 2 * 3.14159265 / 30;
        auto channel = [](double v) { return static_cast<uint32_t>(128 + 120 * v); };
        return channel(std::sin(3 * a + t)) << 16 | channel(std::sin(d * 0.35 - 2 * t)) << 8 | 220;
    };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(orb);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

// A glass ball with a highlight on a dark stand, the same in every cell of a four-direction chip.
bool WriteBallChip(const std::string& path) {
    Canvas c(3 * 32, 4 * 32);
    for (int cell = 0; cell < 12; ++cell) {
        const int x0 = (cell % 3) * 32, y0 = (cell / 3) * 32;
        c.Rect(x0 + 9, y0 + 21, 14, 5, 0xFF3A2A40u);
        c.Disc(x0 + 16, y0 + 13, 9, 0xFF7FA8E8u);
        c.Disc(x0 + 16, y0 + 14, 6, 0xFFB8D4FFu);
        c.Disc(x0 + 13, y0 + 10, 2, 0xFFFFFFFFu);
    }
    return c.Save(path);
}

MapEventDef CrystalBall(int id) {
    MapEventDef event;
    event.eventId = id;
    event.name = "水晶玉";
    event.x = kBallX;
    event.y = kBallY;
    EventPage page;
    page.graphicFile = kBallChip;
    page.commands = {
        Say("テーブルの上の水晶玉をのぞきこんだ……\nYou look into the crystal ball on the table..."),
        // Numbered below 0, the movie is drawn under the characters: a hero standing above the
        // ball stays in sight in front of it.
        Show(kMoviePicture, kBallCentreX, kBallCentreY - 47, 130, kMovie),
        Show(61, kBallCentreX, kBallCentreY + 96, 70, kTitle),
        PictureEffect(kPulse, kMoviePicture, 120, 120, 120, 40),  // the orb glows and dims
        PictureEffect(kHueShift, 61, 140),                        // the village at dusk
        PictureEffect(kSwing, 61, 10, 0, 6, 10),                  // the title sways three times each way
        Wait(120),
        PictureEffect(kBlur, 61, 6),
        PictureEffect(kMovieSpeed, kMoviePicture, 300),  // the swirl speeds up
        Wait(90),
        PictureEffect(kRemoveFilters, 61, 0),
        // Both fade away, and then the message says so.
        MakeCommand({kPicture, 2 | 1 << 24, kMoviePicture, kFadeFrames, 0, 0, 61}),
        Wait(kFadeFrames),
        Say("水晶玉の光が静まった。\nThe light in the crystal ball fades."),
    };
    event.pages = {page};
    return event;
}

}  // namespace

bool AddDemoEffects(GameDescription& game, const std::string& dataFolder) {
    if (game.maps.size() < 2) return false;
    std::vector<MapEventDef>& house = game.maps[1].map.events;
    house.push_back(CrystalBall(static_cast<int>(house.size()) + 30));
    return dataFolder.empty() || (WriteMovie(dataFolder + kMovie) && WriteBallChip(dataFolder + kBallChip));
}
