// The whole demo as a newcomer plays it, in process on the demo's own files with its sound going
// to a capture file: from the opening, by the arrow keys and the decide key only, through every
// place the README names, each checked in the frames and the sound it made. With ZANT_DEMO_SHOTS
// naming a folder, a screenshot of each place is written there to be looked at, with the sound
// capture and the frames of the tour's moments ("marks.txt") to measure it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image_files.h"
#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "sound/midi_synth.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "sound/spare_sound_slots.h"
#include "devtools/function_keys.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

enum Map { kVillage = 0, kHouse = 1, kForest = 2 };
enum Direction { kSouth = 2, kWest = 4, kEast = 6, kNorth = 8 };
constexpr int kTitlePicture = 1, kMenuCursorPicture = 40, kMessageWindowPicture = 99000;

// The capture's left channel, with its level (root mean square) over a stretch of game frames.
struct Capture {
    std::vector<int> left;
    double Rms(int firstFrame, int frames) const {
        const size_t from = static_cast<size_t>(firstFrame) * kSamplesPerGameFrame;
        const size_t to = std::min(left.size(), from + static_cast<size_t>(frames) * kSamplesPerGameFrame);
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(left[i]) * left[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0;
    }
    // The largest step between two samples: high tones and clicks make large ones.
    int LargestStep(int firstFrame, int frames) const {
        const size_t from = static_cast<size_t>(firstFrame) * kSamplesPerGameFrame;
        const size_t to = std::min(left.size(), from + static_cast<size_t>(frames) * kSamplesPerGameFrame);
        int largest = 0;
        for (size_t i = from; i + 1 < to; ++i) largest = std::max(largest, std::abs(left[i + 1] - left[i]));
        return largest;
    }
    // The loudest high tones (RMS of the second difference over 5 ms) in samples [from, to): a
    // click is a burst of them.
    double HighTones(size_t from, size_t to) const {
        constexpr size_t kWindow = kSoundOutputRate / 200;
        double loudest = 0;
        for (size_t start = std::max<size_t>(from, 1); start + kWindow + 1 < std::min(to, left.size());
             start += kWindow / 2) {
            double sum = 0;
            for (size_t i = start; i < start + kWindow; ++i) {
                const double second = double(left[i + 1]) - 2.0 * left[i] + left[i - 1];
                sum += second * second;
            }
            loudest = std::max(loudest, std::sqrt(sum / kWindow));
        }
        return loudest;
    }
};

Capture ReadCapture(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    Capture capture;
    for (size_t at = 44; at + 1 < bytes.size(); at += 4)
        capture.left.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    return capture;
}

class DemoTour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeDemoGame(demo_.path(), false));
        // An output an earlier test opened (silent) is closed, so that this one captures.
        CloseSoundOutput();
        setenv("ZANT_SOUND_CAPTURE", capture_.file("capture.wav").c_str(), 1);
        OpenSoundOutput();
        ASSERT_EQ(SoundOutputMode(), "capture");
        savedSoundMode_ = g_SoundMode;
        g_SoundMode = 3;
        game_ = std::make_unique<InProcessGame>(demo_.path(), kDemoWidth, kDemoHeight);
        g_TileSize = 32;  // the demo's, as the player's start takes it from the game
        // The forest's MIDI piece plays where a sound font is installed.
        midi_ = LoadMidiSynthDll(FindSoundFonts(g_ExeFolder)) == 0;
        g_MidiEnabled = midi_ ? 1 : 0;
        if (midi_) MidiOpenDevice(-1, 0);
        if (const char* shots = std::getenv("ZANT_DEMO_SHOTS")) shots_ = shots;
    }
    void TearDown() override {
        game_.reset();
        g_SoundState.soundManager = SoundManager();
        g_MidiEnabled = 0;
        g_SoundMode = savedSoundMode_;
        CloseSoundOutput();
        unsetenv("ZANT_SOUND_CAPTURE");
        if (!shots_.empty()) {
            fs::create_directories(shots_);
            fs::copy_file(capture_.file("capture.wav"), fs::path(shots_) / "capture.wav",
                          fs::copy_options::overwrite_existing);
            WriteFileText(fs::path(shots_) / "marks.txt", marks_);
        }
    }
    // Notes the frame of a moment of the tour, for the levels measured from the capture.
    void Mark(const std::string& moment, int frame) { marks_ += moment + " " + std::to_string(frame) + "\n"; }

    // The game's start as the player makes it, again after a reset.
    bool Start() {
        for (int kind = 0; kind < 3; ++kind) g_SoundState.soundManager.Play(kind, -1, 0, 0, -1);
        DeleteAllSounds();
        g_SoundState.soundManager = SoundManager();
        g_SoundState.soundManager.ResizeTables();
        if (!game_->Start()) return false;
        // What the player's start adds: the rows for sounds played by name, fonts and icons, the
        // hero's chip and its place from the system database.
        ResetSpareSoundSlots(g_CoreState.runtime.spareSound);
        SelectFontFaceByLanguage(g_FontCache);
        LoadIconList();
        g_WorldState.player.SetGraphic(g_GameInfo.Texts[7]);
        g_WorldState.player.MoveTo(2 * g_DataState.systemDatabase.ReadNumber(7, 0, 1),
                                   2 * g_DataState.systemDatabase.ReadNumber(7, 0, 2), 1);
        game_->scene->RebuildSprites();
        return true;
    }
    // One frame as the player's loop runs it: the keys read, the update, the draw when asked and
    // a frame of sound; a reset of the game starts it again.
    void Frame(bool draw = false) {
        UpdateInput();
        game_->scene->pacing.drawThisFrame = draw;
        game_->scene->Frame();
        AdvanceSoundFrame();
        ++frames_;
        if (g_CoreState.runtime.request.Resetting()) {
            ++resets_;
            ASSERT_TRUE(Start());
        }
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    static void Hold(int direction) {
        (direction == kSouth  ? g_CoreState.inputState.simulatedDown
         : direction == kWest ? g_CoreState.inputState.simulatedLeft
         : direction == kEast ? g_CoreState.inputState.simulatedRight
                              : g_CoreState.inputState.simulatedUp) = 1;
    }
    static bool MessageShown() { return g_InterpreterState.variables.GetNumber(kMessageShown) != 0; }
    static bool ChoiceOpen() { return g_CoreState.runtime.choice.result >= 0; }
    // A message fully shown that the decide key closes (not one a choice follows).
    static bool MessageWaitsForKey() {
        return MessageShown() && g_CoreState.runtime.message.revealed != 0 &&
               g_CoreState.runtime.message.choiceFollows == 0 && !ChoiceOpen();
    }
    static bool Busy() { return MessageShown() || ChoiceOpen() || g_InterpreterState.mainInterpreter.list != nullptr; }

    // Whole-tile steps with the arrow key held, each to rest on the next tile.
    void Walk(int direction, int tiles) {
        const int dx = direction == kWest ? -2 : direction == kEast ? 2 : 0;
        const int dy = direction == kNorth ? -2 : direction == kSouth ? 2 : 0;
        for (int tile = 0; tile < tiles; ++tile) {
            const int fromX = g_WorldState.player.x, fromY = g_WorldState.player.y, x = fromX + dx, y = fromY + dy;
            int frame = 0;
            for (; frame < 60 && !(g_WorldState.player.x == x && g_WorldState.player.y == y &&
                                   !g_WorldState.player.UpdateOffGridFlag());
                 ++frame) {
                // The key is held until the step starts, so that the hero stops on the tile.
                if (g_WorldState.player.x == fromX && g_WorldState.player.y == fromY) Hold(direction);
                Frame();
            }
            ASSERT_LT(frame, 60) << "the hero does not reach (" << x / 2 << ", " << y / 2 << ") from ("
                                 << g_WorldState.player.x / 2 << ", " << g_WorldState.player.y / 2 << ")";
        }
    }
    // Walks a path of (direction, tiles) legs.
    void WalkPath(std::initializer_list<std::pair<int, int>> legs) {
        for (const auto& [direction, tiles] : legs) {
            Walk(direction, tiles);
            if (HasFatalFailure()) return;
        }
    }
    // The arrow key once where something stands in the way: the hero turns to it.
    void Face(int direction) {
        Hold(direction);
        Frame();
        Frames(2);
        ASSERT_EQ(g_WorldState.player.direction, direction);
    }
    // The decide key on the tile in front; true when an event answers it.
    bool Talk() {
        g_CoreState.inputState.simulatedDecide = 1;
        Frame();
        for (int wait = 0; wait < 3 && !Busy(); ++wait) Frame();
        return Busy();
    }
    // Reads on until the game is free again (or `until` holds): the decide key once a message is
    // revealed; a choice gets its answer from `picks` (the number of down presses), in turn.
    // `onFrame` runs after every frame. False when it takes more than `limit` frames.
    bool Converse(std::vector<int> picks = {}, int limit = 3000, const std::function<void()>& onFrame = {},
                  const std::function<bool()>& until = {}) {
        constexpr int kQuestionWritten = 90;
        for (int frame = 0, calm = 0, openFor = 0; frame < limit; ++frame) {
            calm = Busy() ? 0 : calm + 1;
            if (calm >= 10 || (until && until())) return true;
            // A key pressed while the question is still being written out only writes it whole.
            openFor = ChoiceOpen() ? openFor + 1 : 0;
            if (openFor > kQuestionWritten && !picks.empty()) {
                for (int down = 0; down < picks.front(); ++down) {
                    g_CoreState.inputState.simulatedDown = 1;
                    Frame();
                    Frames(3);
                }
                picks.erase(picks.begin());
                openFor = 0;
                g_CoreState.inputState.simulatedDecide = 1;
            } else if (MessageWaitsForKey() && frame % 4 == 0) {
                g_CoreState.inputState.simulatedDecide = 1;
            }
            Frame();
            if (onFrame) onFrame();
        }
        return false;
    }
    // Frames until the first message of a talk is fully revealed.
    void RevealMessage() {
        for (int frame = 0; frame < 120 && !(MessageShown() && g_CoreState.runtime.message.revealed != 0); ++frame)
            Frame();
        ASSERT_TRUE(MessageShown() && g_CoreState.runtime.message.revealed != 0);
    }
    // The message shown closed by the decide key once revealed; the event goes on.
    void CloseMessage() {
        RevealMessage();
        g_CoreState.inputState.simulatedDecide = 1;
        for (int frame = 0; frame < 20 && MessageShown(); ++frame) Frame();
        ASSERT_FALSE(MessageShown());
    }
    // The arrow key held until the hero, on an exit, is carried to map `map`; the frame of the
    // change.
    int LeaveBy(int direction, int map) {
        for (int frame = 0; frame < 150 && g_WorldState.currentMap.mapId != map; ++frame) {
            Hold(direction);
            Frame();
        }
        EXPECT_EQ(g_WorldState.currentMap.mapId, map);
        return frames_;
    }
    // The frame as drawn now, kept as a screenshot of `place` when asked to.
    std::vector<uint32_t> Shot(const std::string& place) {
        Frame(true);
        if (!shots_.empty()) {
            // Written by the test: the player's file layer keeps to the game's folder.
            const std::string png = ImagePng(GetBackScreen());
            WriteFileText(fs::path(shots_) / (place + ".png"), png);
            EXPECT_TRUE(ReadFileText(fs::path(shots_) / (place + ".png")) == png)
                << "could not write the shot of " << place;
        }
        return GetImagePixels(GetBackScreen());
    }
    // The walkers of the village wait in its south-west corner, out of the hero's way.
    static void StillTheWalkers() {
        int spot = 0;
        for (Game_Event& event : g_WorldState.currentMap.events) {
            if (event.moveType == 0) continue;
            event.moveType = 0;
            event.MoveTo(2 * (1 + spot++), 2 * 13, 1);
        }
    }
    // The hero on map `map` at tile (x, y), facing `direction`, once nothing runs; whoever walks
    // waits at home (where the map placed it), and those who only turn go on turning.
    void PlaceHero(int map, int x, int y, int direction) {
        WalkOn();
        ASSERT_TRUE(Converse());
        g_CoreState.runtime.request.Transfer(map, 2 * x, 2 * y, direction);
        Frame();
        ASSERT_EQ(g_WorldState.currentMap.mapId, map);
        g_WorldState.player.direction = static_cast<int16_t>(direction);
        for (Game_Event& event : g_WorldState.currentMap.events) {
            const bool steps = std::any_of(event.route.moves.begin(), event.route.moves.end(),
                                           [](const MoveCommand& move) { return move.code < 8; });
            if (event.moveType == 2 || (event.moveType == 1 && steps)) {
                stilled_.emplace_back(event.id, event.moveType);
                event.moveType = 0;
                event.MoveTo(2 * event.definition.x, 2 * event.definition.y, 1);
            }
        }
        stilledMap_ = map;
        Frames(2);
    }
    // Whoever walks goes on walking as the map has it.
    void WalkOn() {
        for (Game_Event& event : g_WorldState.currentMap.events)
            for (const auto& [id, moveType] : stilled_)
                if (g_WorldState.currentMap.mapId == stilledMap_ && event.id == id) event.moveType = moveType;
        stilled_.clear();
    }
    Capture Sound() const { return ReadCapture(capture_.file("capture.wav")); }
    std::string SaveWithTheFairy(const std::string& shot);
    std::string LoadWithTheFairy(const std::string& shot);

    TempFolder demo_, capture_;
    std::unique_ptr<InProcessGame> game_;
    std::string shots_, marks_;
    std::vector<std::pair<int32_t, int16_t>> stilled_;  // event IDs stilled by PlaceHero, with their ways of moving
    int stilledMap_ = -1;
    int frames_ = 0, resets_ = 0, savedSoundMode_ = 0;
    bool midi_ = false;
};

uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
    return frame[static_cast<size_t>(y) * kDemoWidth + x] & 0xFFFFFF;
}
int Red(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int Green(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

// Pixels of the rectangle that differ between two frames.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += At(a, x, y) != At(b, x, y);
    return count;
}
// Pixels of the rectangle for which `is` holds.
int Count(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1, bool (*is)(uint32_t)) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += is(At(frame, x, y));
    return count;
}
// The mean brightness (0-765) of the rectangle.
double Brightness(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += Red(At(frame, x, y)) + Green(At(frame, x, y)) + Blue(At(frame, x, y));
    return sum / ((x1 - x0) * (y1 - y0));
}
// Near-white pixels in the rectangle: text and stars.
int Bright(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1) {
    return Count(frame, x0, y0, x1, y1, [](uint32_t p) { return Red(p) > 220 && Green(p) > 220 && Blue(p) > 220; });
}
// The message window stands behind the text: its deep blue body at the right end, below the
// text, and its light border along the top edge.
void ExpectMessageWindow(const std::vector<uint32_t>& frame) {
    const uint32_t body = At(frame, 624, 462), border = At(frame, 320, 295);
    EXPECT_LT(Red(body), 60);
    EXPECT_GT(Blue(body), Red(body) + 30) << std::hex << body;
    EXPECT_GT(Red(border) + Green(border) + Blue(border), 600) << std::hex << border;
    EXPECT_GT(Bright(frame, 16, 300, 630, 470), 200) << "the text is in the window";
}

// The music fades out before the map changes in frame `changed` instead of stopping with it:
// well before, it plays as loud as ever; some frames before, it is fading; just before, it is
// nearly gone.
void ExpectMusicFadesBefore(const Capture& sound, int changed, const char* where) {
    SCOPED_TRACE(where);
    const double before = sound.Rms(changed - 90, 20), fading = sound.Rms(changed - 24, 6),
                 end = sound.Rms(changed - 6, 4);
    EXPECT_GT(before, 300);
    EXPECT_LT(end, before * 0.2) << "before " << before << ", fading " << fading;
    EXPECT_GT(fading, end);
    EXPECT_LT(fading, before);
}

TEST_F(DemoTour, EveryPlaceOfTheDemoByKeysFromTheOpeningOnAndBackToIt) {
    ASSERT_TRUE(Start());
    // The opening: the title over the village, the first message in its window, the village tune.
    RevealMessage();
    Frames(60);
    const std::vector<uint32_t> opening = Shot("01_opening");
    EXPECT_NE(FindPicture(kTitlePicture), nullptr);
    ExpectMessageWindow(opening);
    const uint32_t banner = At(opening, 320, 58);  // the banner's top edge, in the top middle of the screen
    EXPECT_GT(Red(banner), 200) << std::hex << banner;
    EXPECT_GT(Sound().Rms(frames_ - 30, 30), 300) << "the village tune plays";

    // The opening talk and its choice: the bell rings with a white flash.
    ASSERT_TRUE(Converse({}, 3000, {}, ChoiceOpen));
    Frames(20);
    const std::vector<uint32_t> choice = Shot("01_choice");
    int flashFrame = -1;
    std::vector<uint32_t> flash;
    ASSERT_TRUE(Converse({0}, 3000, [&] {
        if (flashFrame < 0 && g_CoreState.systemState.flashFramesLeft > 0) {
            flashFrame = frames_;
            flash = Shot("01_bell");
        }
    }));
    ASSERT_GE(flashFrame, 0) << "ringing the bell flashes the screen";
    Mark("bell", flashFrame);
    // The choice box over the village, its two rows of text on its deep blue body; then the
    // flash whitens the whole screen, and the bell's high chime rings over the tune.
    const uint32_t box = At(choice, 470, 212);
    EXPECT_LT(Red(box), 80);
    EXPECT_GT(Blue(box), Red(box) + 30) << std::hex << box;
    EXPECT_GT(Bright(choice, 170, 150, 470, 220), 150);
    EXPECT_GT(Brightness(flash, 0, 0, kDemoWidth, 140), Brightness(choice, 0, 0, kDemoWidth, 140) + 200);
    EXPECT_GT(Sound().LargestStep(flashFrame - 1, 15), 2 * Sound().LargestStep(flashFrame - 31, 30));
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000000), 1) << "the opening is over";
    Frames(200);  // the title has gone
    StillTheWalkers();
    Frames(10);
    const std::vector<uint32_t> village = Shot("02_village");
    const double villageTune = Sound().Rms(frames_ - 180, 180);  // the tune alone, once the bell has rung out
    Mark("village_tune", frames_);
    EXPECT_EQ(FindPicture(kMessageWindowPicture), nullptr) << "the message window goes with the message";

    // The villager, from the tile below him.
    WalkPath({{kNorth, 2}, {kEast, 3}, {kNorth, 1}});
    if (HasFatalFailure()) return;
    Face(kNorth);
    ASSERT_TRUE(Talk()) << "the villager answers from the tile in front";
    RevealMessage();
    ExpectMessageWindow(Shot("03_villager"));
    ASSERT_TRUE(Converse());

    // The door of the elder's house: the music fades, and the house is entered.
    WalkPath({{kWest, 7}, {kNorth, 1}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the door answers from the tile in front";
    RevealMessage();
    ExpectMessageWindow(Shot("04_door"));
    const int entered = [&] {
        for (int frame = 0; frame < 300 && g_WorldState.currentMap.mapId != kHouse; ++frame) {
            if (MessageWaitsForKey() && frame % 4 == 0) g_CoreState.inputState.simulatedDecide = 1;
            Frame();
        }
        return frames_;
    }();
    ASSERT_EQ(g_WorldState.currentMap.mapId, kHouse);
    Mark("door_entered", entered);
    ASSERT_TRUE(Converse());
    Frames(30);
    ExpectMusicFadesBefore(Sound(), entered, "the door");
    EXPECT_GT(Sound().Rms(frames_ - 20, 20), 300) << "the house plays the tune again";
    Shot("05_house");

    // The elder, the notice board, the crystal ball.
    WalkPath({{kNorth, 6}, {kEast, 1}});
    if (HasFatalFailure()) return;
    Face(kNorth);
    ASSERT_TRUE(Talk()) << "the elder answers";
    RevealMessage();
    ExpectMessageWindow(Shot("06_elder"));
    ASSERT_TRUE(Converse());
    WalkPath({{kEast, 2}, {kNorth, 3}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the notice board answers";
    RevealMessage();
    const std::vector<uint32_t> board = Shot("07_notice_board");
    ExpectMessageWindow(board);
    // The board opens below its place on the wall (x 400), cork brown around its note.
    const uint32_t cork = At(board, 230, 150);
    EXPECT_GT(Red(cork), Blue(cork) + 60) << std::hex << cork;
    // The note's dark ink and its red word, on the cork.
    EXPECT_GT(Count(board, 240, 70, 560, 170, [](uint32_t p) { return Red(p) < 90 && Green(p) < 70 && Blue(p) < 50; }),
              300);
    EXPECT_GT(Count(board, 240, 70, 560, 170,
                    [](uint32_t p) { return Red(p) > 230 && Green(p) < 110 && Blue(p) < 110; }),
              50);
    ASSERT_TRUE(Converse());
    Frames(40);  // the pictures fade away
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    // The crystal ball, from the tile above it.
    WalkPath({{kEast, 2}});
    if (HasFatalFailure()) return;
    Face(kSouth);
    ASSERT_TRUE(Talk()) << "the crystal ball answers";
    CloseMessage();
    if (HasFatalFailure()) return;
    Frames(40);
    const std::vector<uint32_t> ball = Shot("08_crystal_ball");
    Frames(10);
    const std::vector<uint32_t> ballLater = Shot("08_crystal_ball_later");
    // The movie swirls above the ball on the table (x 464, y 144), and nothing moves far from it.
    EXPECT_GT(Differing(ball, ballLater, 420, 50, 510, 130), 300);
    EXPECT_LT(Differing(ball, ballLater, 0, 0, 200, 200), 50);
    // The hero standing above the ball is in front of the movie: its blue coat shows.
    EXPECT_GT(Count(ball, 448, 96, 480, 128, [](uint32_t p) { return p == 0x1565C0u; }), 60);
    // The light fades, and then the message says so: above the ball nothing moves any more.
    for (int frame = 0; frame < 400 && !MessageShown(); ++frame) Frame();
    RevealMessage();
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> faded = Shot("08_crystal_ball_faded");
    ExpectMessageWindow(faded);
    Frames(10);
    EXPECT_LT(Differing(faded, Shot("08_crystal_ball_faded_later"), 420, 50, 510, 130), 50)
        << "the movie plays on while the message says its light has faded";
    ASSERT_TRUE(Converse());
    Frames(40);
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());

    // The chest in the corner, then out of the house and back to the village: the title does
    // not show again.
    WalkPath({{kEast, 1}, {kSouth, 3}, {kWest, 11}, {kSouth, 3}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the chest answers";
    ASSERT_TRUE(Converse());
    WalkPath({{kEast, 5}, {kSouth, 3}});
    if (HasFatalFailure()) return;
    LeaveBy(kSouth, kVillage);
    StillTheWalkers();
    Frames(20);
    EXPECT_EQ(FindPicture(kTitlePicture), nullptr) << "the title shows once, at the start";

    // The ghost (waiting with the walkers in the south-west), the sign by the lane, the pond and
    // the star well.
    WalkPath({{kSouth, 1}, {kWest, 2}, {kSouth, 3}});
    if (HasFatalFailure()) return;
    // In the flower bed (3, 10) the hero's tunic shows whole; only the legs fade among the flowers.
    const std::vector<uint32_t> flowers = Shot("09_in_the_flowers");
    EXPECT_GT(Count(flowers, 96, 320, 128, 336, [](uint32_t p) { return p == 0x1565C0u; }), 100);
    EXPECT_EQ(Count(flowers, 96, 336, 128, 352, [](uint32_t p) { return p == 0x3E2723u; }), 0);
    WalkPath({{kSouth, 2}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the ghost answers";
    ASSERT_TRUE(Converse());
    // The white-haired watchman beside it answers in a message window like everyone else.
    Walk(kWest, 1);
    if (HasFatalFailure()) return;
    Face(kSouth);
    ASSERT_TRUE(Talk()) << "the watchman answers";
    RevealMessage();
    ExpectMessageWindow(Shot("09_watchman"));
    ASSERT_TRUE(Converse());
    WalkPath({{kEast, 1}, {kNorth, 5}, {kEast, 5}, {kSouth, 1}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the sign answers";
    RevealMessage();
    ExpectMessageWindow(Shot("09_sign"));
    ASSERT_TRUE(Converse());
    WalkPath({{kEast, 5}, {kSouth, 3}});
    if (HasFatalFailure()) return;
    Face(kEast);
    ASSERT_TRUE(Talk()) << "the pond answers from the shore";
    ASSERT_TRUE(Converse());
    WalkPath({{kNorth, 3}, {kEast, 4}, {kNorth, 4}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the well answers";
    CloseMessage();
    if (HasFatalFailure()) return;
    Frames(100);
    const std::vector<uint32_t> stars = Shot("10_star_well");
    EXPECT_GT(Bright(stars, 0, 0, kDemoWidth / 2, kDemoHeight / 2), 300);
    EXPECT_GT(Bright(stars, kDemoWidth / 2, kDemoHeight / 2, kDemoWidth, kDemoHeight), 300);
    ASSERT_TRUE(Converse());

    // The save fairy records the journey.
    WalkPath({{kSouth, 4}, {kWest, 6}});
    if (HasFatalFailure()) return;
    Face(kSouth);
    ASSERT_TRUE(Talk()) << "the save fairy answers";
    RevealMessage();
    for (int frame = 0; frame < 60 && !ChoiceOpen(); ++frame) Frame();
    Frames(20);
    ExpectMessageWindow(Shot("11_save_fairy_menu"));
    ASSERT_TRUE(Converse({0}));
    EXPECT_TRUE(fs::exists(demo_.path() / "Save/SaveData01.sav"));

    // F12 resets the game to its opening, which asks whether to continue the record; continuing
    // brings the hero back beside the fairy.
    const int resetsBeforeF12 = resets_;
    g_CoreState.inputState.f12Pressed = 1;
    HandleFunctionKeys();
    Frame();
    ASSERT_EQ(resets_, resetsBeforeF12 + 1) << "F12 resets the game";
    for (int frame = 0; frame < 300 && !ChoiceOpen(); ++frame) {
        if (MessageWaitsForKey() && frame % 4 == 0) g_CoreState.inputState.simulatedDecide = 1;
        Frame();
    }
    ASSERT_TRUE(ChoiceOpen()) << "the opening asks whether to continue";
    Frames(20);
    const std::vector<uint32_t> resume = Shot("11_f12_continue_or_start_over");
    EXPECT_NE(FindPicture(kTitlePicture), nullptr) << "the title shows over the opening";
    EXPECT_EQ(g_WorldState.player.x, 2 * 9);
    EXPECT_EQ(g_WorldState.player.y, 2 * 10);
    EXPECT_GT(Bright(resume, 170, 150, 470, 220), 150) << "the choice's two rows";
    ASSERT_TRUE(Converse({0}));
    EXPECT_EQ(g_WorldState.player.x, 2 * 11);
    EXPECT_EQ(g_WorldState.player.y, 2 * 8);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000000), 1) << "the record holds the opening as done";
    // The load's screen transition runs out, and a frame drawn after it ends it, as in the player.
    Frames(30);
    Shot("11_f12_continued");

    // The forest: the village tune fades as the hero leaves by the west, and the screen darkens
    // with it from the first frames, so the way out answers at once.
    WalkPath({{kNorth, 1}, {kWest, 10}});
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> road = Shot("11_west_road");
    for (int frame = 0; frame < 60 && !Busy(); ++frame) {
        Hold(kWest);
        Frame();
    }
    ASSERT_TRUE(Busy()) << "the way west answers the arrow key";
    Frames(8);
    EXPECT_LT(Brightness(Shot("11_leaving_west"), 0, 0, kDemoWidth, kDemoHeight),
              Brightness(road, 0, 0, kDemoWidth, kDemoHeight) * 0.85);
    const int forest = LeaveBy(kWest, kForest);
    Mark("forest_entered", forest);
    Frames(360);
    ExpectMusicFadesBefore(Sound(), forest, "the way to the forest");
    if (midi_) {
        // The forest's MIDI piece plays about as loud as the village's sampled tune, both at the
        // same volume.
        const double piece = Sound().Rms(frames_ - 300, 300);
        Mark("forest_tune", frames_);
        EXPECT_NEAR(20 * std::log10(piece / villageTune), 0, 6)
            << "RMS of the village tune " << villageTune << ", of the forest's piece " << piece;
    }
    const std::vector<uint32_t> glade = Shot("12_forest");

    // The forest fairy calls up the mist; the flower bed sends its petals and opens the menu.
    Walk(kWest, 7);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the forest fairy answers";
    RevealMessage();
    const std::vector<uint32_t> fairy = Shot("13_forest_fairy");
    ExpectMessageWindow(fairy);
    // She stands where the path meets the flowers: her feet are not faded as a walker's in the
    // flowers are, her dark legs drawn whole.
    EXPECT_GT(Count(fairy, 320, 248, 352, 256, [](uint32_t p) { return p == 0x3E2723u; }), 20);
    ASSERT_TRUE(Converse());
    EXPECT_EQ(g_CoreState.systemState.fogNumber, 1) << "the mist rises";
    Frames(30);
    // The glade between the tree lines, above the message window: pale under the mist.
    EXPECT_GT(Brightness(Shot("14_forest_mist"), 0, 64, kDemoWidth, 288),
              Brightness(glade, 0, 64, kDemoWidth, 288) + 12);
    WalkPath({{kEast, 1}, {kSouth, 1}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the flower bed answers";
    Frames(80);
    const std::vector<uint32_t> petals = Shot("15_petals");
    // The ring of petals turns around the flower bed.
    EXPECT_GT(Differing(petals, Shot("15_petals_next"), 260, 130, 540, 440), 100);
    // It is centred on the middle of the bush (x 400, y 308): as many pink petals above it as
    // below it.
    auto isPetal = [](uint32_t p) { return Red(p) > 200 && Green(p) > 110 && Green(p) < 190 && Blue(p) > 150; };
    const int above = Count(petals, 200, 168, 600, 308, isPetal), below = Count(petals, 200, 308, 600, 448, isPetal);
    EXPECT_GT(above + below, 1000);
    EXPECT_LT(std::abs(above - below), (above + below) / 4) << above << " above, " << below << " below";
    // The message comes as the petals fly up and away: they show above its window as it opens.
    for (int frame = 0; frame < 200 && !MessageShown(); ++frame) Frame();
    ASSERT_TRUE(MessageShown()) << "the flower bed's message";
    EXPECT_GT(Count(Shot("15_petals_fly_up"), 200, 100, 600, 290, isPetal), 200) << "no petals fly with the message";
    RevealMessage();
    if (HasFatalFailure()) return;
    ExpectMessageWindow(Shot("15_petals_message"));
    CloseMessage();
    if (HasFatalFailure()) return;
    for (int frame = 0; frame < 400 && FindPicture(kMenuCursorPicture) == nullptr; ++frame) Frame();
    Frames(45);  // the last panel has faded in
    const std::vector<uint32_t> menu = Shot("16_picture_menu");
    ExpectMessageWindow(menu);
    // Three panels across the middle (112 pixels wide, their dark field 106), each with the white
    // of its label, which keeps clear of the field's edges.
    for (int x : {190, 320, 450}) {
        EXPECT_GT(Bright(menu, x - 50, 172, x + 50, 208), 30) << "the panel at " << x;
        EXPECT_EQ(Bright(menu, x - 53, 172, x - 48, 208) + Bright(menu, x + 48, 172, x + 53, 208), 0)
            << "at the edges of the panel at " << x;
    }
    // The arrow keys move the cursor while the prompt says to use them.
    for (int key : {kEast, kEast, kWest}) {
        Hold(key);
        Frames(10);
    }
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000010), 1) << "the menu's cursor moved right twice, left once";
    ExpectMessageWindow(Shot("17_picture_menu_moved"));
    g_CoreState.inputState.simulatedDecide = 1;
    Frames(10);
    Shot("17_picture_menu_picked");
    // The picked panel answers in a message.
    for (int frame = 0; frame < 120 && !MessageShown(); ++frame) Frame();
    RevealMessage();
    ExpectMessageWindow(Shot("17_picture_menu_answer"));
    ASSERT_TRUE(Converse());
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000010), 1) << "the middle panel is picked";
    Frames(40);
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());

    // Back to the village: the mist stays in the forest.
    WalkPath({{kNorth, 1}, {kEast, 6}});
    if (HasFatalFailure()) return;
    LeaveBy(kEast, kVillage);
    StillTheWalkers();
    Frames(20);  // the village brightens
    EXPECT_EQ(g_CoreState.systemState.fogNumber, -1);
    const std::vector<uint32_t> back = Shot("18_village_again");
    EXPECT_LT(Differing(back, village, 0, 0, kDemoWidth, 40), 100) << "the tree line looks as it did, without mist";

    // The save fairy loads the record (the menu's cursor as it was then), then starts the game
    // over: the opening and its title again, with the record kept.
    WalkPath({{kEast, 10}, {kSouth, 1}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk());
    // The loaded game says where the hero is.
    std::vector<uint32_t> loaded;
    // Load, then yes to losing what was played since the record.
    ASSERT_TRUE(Converse({1, 1}, 3000, [&] {
        if (loaded.empty() && MessageShown() && g_CoreState.runtime.message.revealed != 0 &&
            g_CoreState.runtime.message.lastText.find("You are back where your journey was recorded.") !=
                std::string::npos)
            loaded = Shot("18_fairy_loaded");
    }));
    ASSERT_FALSE(loaded.empty()) << "the load puts the hero back with no word";
    ExpectMessageWindow(loaded);
    EXPECT_EQ(g_WorldState.player.x, 2 * 11);
    EXPECT_EQ(g_WorldState.player.y, 2 * 8);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000010), 0) << "the loaded record is from before the flower bed";
    Face(kSouth);
    ASSERT_TRUE(Talk());
    const int resetsBefore = resets_;
    ASSERT_TRUE(Converse({2}, 600, {}, [&] { return resets_ > resetsBefore; }));
    ASSERT_EQ(resets_, resetsBefore + 1) << "start over resets the game";
    RevealMessage();
    Frames(60);
    const std::vector<uint32_t> again = Shot("19_started_over");
    EXPECT_NE(FindPicture(kTitlePicture), nullptr);
    EXPECT_EQ(g_WorldState.player.x, 2 * 9);
    EXPECT_EQ(g_WorldState.player.y, 2 * 10);
    // The opening talk again, its first message in the window.
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000000), 0);
    ExpectMessageWindow(again);
    EXPECT_TRUE(fs::exists(demo_.path() / "Save/SaveData01.sav"));

    const fs::path log = demo_.path() / "Game_ErrorLog.txt";
    EXPECT_FALSE(fs::exists(log)) << ReadFileText(log).substr(0, 400);
}

// The tiles of the current map that the hero can reach from tile (x, y), walking over open tiles.
std::vector<std::vector<bool>> Reachable(int x, int y) {
    const CurrentMap& map = g_WorldState.currentMap;
    std::vector<std::vector<bool>> reached(map.GetWidth(), std::vector<bool>(map.GetHeight(), false));
    std::vector<std::pair<int, int>> next = {{x, y}};
    while (!next.empty()) {
        const auto [at, bt] = next.back();
        next.pop_back();
        if (at < 0 || bt < 0 || at >= map.GetWidth() || bt >= map.GetHeight() || reached[at][bt] ||
            !map.IsCellPassable(2 * at, 2 * bt))
            continue;
        reached[at][bt] = true;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            next.emplace_back(at + dx, bt + dy);
    }
    return reached;
}

// Every edge tile of a map that the hero can reach leads on to another map when the hero walks
// out through it; trees or walls close every other way to the edge.
TEST_F(DemoTour, EveryOpenTileAtAMapsEdgeLeadsOn) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    int openings = 0;
    for (int map : {kVillage, kHouse, kForest}) {
        SCOPED_TRACE(map);
        PlaceHero(map, 9, 7, kSouth);
        if (HasFatalFailure()) return;
        const int width = g_WorldState.currentMap.GetWidth(), height = g_WorldState.currentMap.GetHeight();
        const std::vector<std::vector<bool>> reachable = Reachable(9, 7);
        struct Side {
            int direction, dx, dy;
        };
        for (const Side& side : {Side{kWest, -1, 0}, Side{kEast, 1, 0}, Side{kNorth, 0, -1}, Side{kSouth, 0, 1}}) {
            for (int along = 0; along < (side.dx != 0 ? height : width); ++along) {
                const int x = side.dx < 0 ? 0 : side.dx > 0 ? width - 1 : along;
                const int y = side.dy < 0 ? 0 : side.dy > 0 ? height - 1 : along;
                if (!reachable[x][y]) continue;
                SCOPED_TRACE(testing::Message() << "the open edge tile (" << x << ", " << y << ")");
                ++openings;
                PlaceHero(map, x - side.dx, y - side.dy, side.direction);
                if (HasFatalFailure()) return;
                for (int frame = 0; frame < 150 && g_WorldState.currentMap.mapId == map; ++frame) {
                    Hold(side.direction);
                    Frame();
                }
                EXPECT_NE(g_WorldState.currentMap.mapId, map) << "walking out leads nowhere";
                PlaceHero(map, 9, 7, kSouth);
                if (HasFatalFailure()) return;
            }
        }
    }
    EXPECT_EQ(openings, 5) << "the road west's two lanes and the forest's three tiles east";
}

// Every person of the demo answers the decide key from each side the hero can stand on, and
// turns to the hero while answering; each way a person faces looks its own.
TEST_F(DemoTour, EveryPersonAnswersFromEachSideFacingTheHero) {
    for (const char* chip : {"hero", "villager", "elder", "fairy"}) {
        SCOPED_TRACE(chip);
        const std::vector<uint8_t> bytes =
            ReadFileBytes(demo_.path() / "Data/CharaChip" / (std::string(chip) + ".png"));
        DecodedImage image;
        ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), image));
        const int width = image.width / 3, height = image.height / 4;  // three patterns, four directions
        auto differing = [&](int rowA, int rowB) {
            int count = 0;
            for (int y = 0; y < height; ++y)
                for (int x = width; x < 2 * width; ++x)  // the standing pattern
                    count += image.pixels[static_cast<size_t>(rowA * height + y) * image.width + x] !=
                             image.pixels[static_cast<size_t>(rowB * height + y) * image.width + x];
            return count;
        };
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) EXPECT_GT(differing(a, b), 40) << "directions " << a << " and " << b;
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    struct Side {
        int direction, dx, dy;  // the hero's facing; the hero stands at the person's tile - (dx, dy)
    };
    int talks = 0;
    for (int map : {kVillage, kHouse, kForest}) {
        PlaceHero(map, 9, 7, kSouth);
        if (HasFatalFailure()) return;
        std::vector<int32_t> people;
        for (const Game_Event& event : g_WorldState.currentMap.events)
            for (const char* chip : {"villager", "elder", "fairy"})
                if (event.graphicName == std::string("CharaChip/") + chip + ".png") people.push_back(event.id);
        for (const int32_t id : people) {
            for (const Side& side : {Side{kSouth, 0, 1}, Side{kNorth, 0, -1}, Side{kEast, 1, 0}, Side{kWest, -1, 0}}) {
                PlaceHero(map, 9, 7, kSouth);
                if (HasFatalFailure()) return;
                Game_Event* person = nullptr;
                for (Game_Event& event : g_WorldState.currentMap.events)
                    if (event.id == id) person = &event;
                ASSERT_NE(person, nullptr);
                const int x = person->x / 2 - side.dx, y = person->y / 2 - side.dy;
                const bool free =
                    g_WorldState.currentMap.IsCellPassable(2 * x, 2 * y) &&
                    std::none_of(g_WorldState.currentMap.events.begin(), g_WorldState.currentMap.events.end(),
                                 [&](const Game_Event& other) { return other.x == 2 * x && other.y == 2 * y; });
                if (!free) continue;
                SCOPED_TRACE(testing::Message() << person->definition.name << " on map " << map << ", the hero at ("
                                                << x << ", " << y << ") facing " << side.direction);
                g_WorldState.player.MoveTo(2 * x, 2 * y, 1);
                g_WorldState.player.direction = static_cast<int16_t>(side.direction);
                Frames(2);
                ++talks;
                WalkOn();
                ASSERT_TRUE(Talk()) << "no answer";
                RevealMessage();
                if (HasFatalFailure()) return;
                Shot("person_" + std::to_string(map) + "_" + std::to_string(id) + "_facing_" +
                     std::to_string(10 - side.direction));
                EXPECT_EQ(person->direction, 10 - side.direction) << "the person does not face the hero";
                ASSERT_TRUE(Converse({3}));  // the save fairy's menu: never mind
            }
        }
    }
    EXPECT_GT(talks, 20);
}

// The things that stop the hero answer: the pot and each tile of the bookshelf in the elder's
// house to the decide key, and the woods at the end of the road east and of the lane south, on
// either lane, when the hero walks into them.
TEST_F(DemoTour, ThePotTheBookshelfAndTheEndsOfTheRoadsAnswer) {
    struct Case {
        const char* name;
        int map, x, y, direction;  // where the hero stands and faces
        bool walk;                 // the arrow key, not the decide key
        const char* words;
    };
    std::vector<Case> cases = {{"pot", kHouse, 16, 4, kNorth, false, "You peek into the pot"},
                               {"road_east_7", kVillage, 18, 7, kEast, true, "The east road is closed"},
                               {"road_east_8", kVillage, 18, 8, kEast, true, "The east road is closed"},
                               {"lane_south_9", kVillage, 9, 13, kSouth, true, "The lane south ends"},
                               {"lane_south_10", kVillage, 10, 13, kSouth, true, "The lane south ends"}};
    for (int x = 3; x <= 6; ++x)
        cases.push_back({x == 3 ? "bookshelf" : "bookshelf_more", kHouse, x, 3, kNorth, false, "Old books fill"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    Frames(200);  // the title has gone
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from (" << c.x << ", " << c.y << ")");
        PlaceHero(c.map, c.x, c.y, c.direction);
        if (HasFatalFailure()) return;
        if (c.walk) {
            for (int frame = 0; frame < 30 && !MessageShown(); ++frame) {
                Hold(c.direction);
                Frame();
            }
            EXPECT_EQ(g_WorldState.player.x, 2 * c.x) << "the woods stop the hero";
            EXPECT_EQ(g_WorldState.player.y, 2 * c.y) << "the woods stop the hero";
        } else {
            ASSERT_TRUE(Talk()) << "no answer";
        }
        RevealMessage();
        if (HasFatalFailure()) return;
        ExpectMessageWindow(Shot(std::string("20_") + c.name));
        EXPECT_NE(g_CoreState.runtime.message.lastText.find(c.words), std::string::npos)
            << g_CoreState.runtime.message.lastText;
        ASSERT_TRUE(Converse());
    }
}

// The fairy's answer to her save, from the hero standing before her; the view of it is `shot`.
std::string DemoTour::SaveWithTheFairy(const std::string& shot) {
    PlaceHero(kVillage, 11, 8, kSouth);
    if (HasFatalFailure()) return "";
    EXPECT_TRUE(Talk()) << "the save fairy answers";
    const auto answered = [] {
        const std::string& text = g_CoreState.runtime.message.lastText;
        return MessageWaitsForKey() &&
               (text.find("Recorded.") != std::string::npos || text.find("could not record") != std::string::npos);
    };
    EXPECT_TRUE(Converse({0}, 3000, {}, answered));
    if (!answered()) return "";
    ExpectMessageWindow(Shot(shot));
    const std::string answer = g_CoreState.runtime.message.lastText;
    EXPECT_TRUE(Converse());
    return answer;
}

// Where no record can be written (a plain file stands where the Save folder would be: in process,
// as root, permissions would not stop the write), the player reports the failed save and the
// fairy says she could not record, not that she did.
TEST_F(DemoTour, TheFairySaysSoWhenHerRecordCannotBeWritten) {
    WriteFileText(demo_.path() / "Save", "not a folder");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    const std::string answer = SaveWithTheFairy("21_fairy_could_not_record");
    EXPECT_NE(answer.find("Sorry, I could not record your journey."), std::string::npos) << answer;
    EXPECT_TRUE(fs::is_regular_file(demo_.path() / "Save"));
    EXPECT_NE(ReadFileText(demo_.path() / "Game_ErrorLog.txt"), "") << "the player reports the failed save";
}

// Records made, then the Save folder taken away and a plain file put in its place: the next save
// in the same run fails, and she says so although the player still holds that save in memory. A
// record does not grow with each save.
TEST_F(DemoTour, TheFairySaysSoWhenHerRecordCanNoLongerBeWritten) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    std::string answer = SaveWithTheFairy("21_fairy_recorded");
    EXPECT_NE(answer.find("Recorded."), std::string::npos) << answer;
    const size_t first = ReadFileText(demo_.path() / "Save/SaveData01.sav").size();
    ASSERT_GT(first, 0u);
    answer = SaveWithTheFairy("21_fairy_recorded_again");
    EXPECT_NE(answer.find("Recorded."), std::string::npos) << answer;
    const std::string record = ReadFileText(demo_.path() / "Save/SaveData01.sav");
    EXPECT_LT(record.size(), first + 100) << "a record holds the one before it";
    EXPECT_EQ(ReadFileText(demo_.path() / "Game_ErrorLog.txt"), "");
    fs::rename(demo_.path() / "Save", demo_.path() / "Save_moved");
    WriteFileText(demo_.path() / "Save", "not a folder");

    answer = SaveWithTheFairy("21_fairy_no_longer_records");
    EXPECT_NE(answer.find("Sorry, I could not record your journey."), std::string::npos) << answer;
    EXPECT_NE(ReadFileText(demo_.path() / "Game_ErrorLog.txt"), "") << "the player reports the failed save";
    EXPECT_EQ(ReadFileText(demo_.path() / "Save_moved/SaveData01.sav"), record);
}

// The answer to a load asked of the fairy, from the hero standing before her: hers, or the
// loaded game's word; the view of it is `shot`.
std::string DemoTour::LoadWithTheFairy(const std::string& shot) {
    PlaceHero(kVillage, 11, 8, kSouth);
    if (HasFatalFailure()) return "";
    EXPECT_TRUE(Talk()) << "the save fairy answers";
    const auto answered = [] {
        const std::string& text = g_CoreState.runtime.message.lastText;
        return MessageWaitsForKey() &&
               (text.find("no record yet") != std::string::npos || text.find("could not read") != std::string::npos ||
                text.find("You are back") != std::string::npos);
    };
    EXPECT_TRUE(Converse({1, 1}, 1200, {}, answered)) << "no answer to the load";
    if (!answered()) return "";
    ExpectMessageWindow(Shot(shot));
    const std::string answer = g_CoreState.runtime.message.lastText;
    EXPECT_TRUE(Converse());
    return answer;
}

// A load asked of the fairy is answered from what the disk holds at that moment, though the player
// saw her record earlier in the run: none once the Save folder is gone or a plain file stands in
// its place, and a record the player refuses is one she could not read.
TEST_F(DemoTour, TheFairyAnswersALoadFromWhatTheDiskHoldsNow) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    std::string answer = SaveWithTheFairy("22_fairy_recorded");
    EXPECT_NE(answer.find("Recorded."), std::string::npos) << answer;
    fs::remove_all(demo_.path() / "Save");
    answer = LoadWithTheFairy("22_fairy_record_gone");
    EXPECT_NE(answer.find("There is no record yet."), std::string::npos) << answer;

    answer = SaveWithTheFairy("22_fairy_recorded_again");
    EXPECT_NE(answer.find("Recorded."), std::string::npos) << answer;
    fs::remove_all(demo_.path() / "Save");
    WriteFileText(demo_.path() / "Save", "not a folder");
    answer = LoadWithTheFairy("22_fairy_record_a_plain_file");
    EXPECT_NE(answer.find("There is no record yet."), std::string::npos) << answer;

    fs::remove(demo_.path() / "Save");
    fs::create_directories(demo_.path() / "Save");
    WriteFileText(demo_.path() / "Save/SaveData01.sav", "not a record");
    answer = LoadWithTheFairy("22_fairy_record_refused");
    EXPECT_NE(answer.find("Sorry, I could not read your record."), std::string::npos) << answer;
}

// The choices take the mouse: the pointer over a line moves the cursor there, and a click decides
// the line under it. The pointer goes down the middle of the screen across the fairy's menu, then
// back to her first line ("Save") and clicks.
TEST_F(DemoTour, TheMouseMovesTheCursorOfAChoiceAndDecidesIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    PlaceHero(kVillage, 11, 8, kSouth);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Talk()) << "the save fairy answers";
    for (int frame = 0; frame < 120 && !ChoiceOpen(); ++frame) Frame();
    ASSERT_TRUE(ChoiceOpen());
    Frames(20);
    ASSERT_EQ(g_CoreState.runtime.choice.result, 0);
    auto pointAt = [](int y) {
        g_CoreState.inputState.simulatedMouseX = kDemoWidth / 2;
        g_CoreState.inputState.simulatedMouseY = y;
    };
    std::vector<int> lineAt(kDemoHeight, -1);
    std::set<int> lines;
    for (int y = 0; y < kDemoHeight; y += 2) {
        pointAt(y);
        Frame();
        ASSERT_TRUE(ChoiceOpen()) << "a pointer that only moves decides nothing";
        lineAt[y] = g_CoreState.runtime.choice.result;
        lines.insert(lineAt[y]);
        if (y >= 2 && lineAt[y] == 2 && lineAt[y - 2] != 2) {
            pointAt(y);
            Shot("23_choice_third_line_under_the_pointer");
        }
    }
    EXPECT_EQ(lines, (std::set<int>{0, 1, 2, 3})) << "each of the four lines, as the pointer passes over it";
    // Off the lines the cursor stays where the pointer left it: on the last line.
    EXPECT_EQ(g_CoreState.runtime.choice.result, 3);
    const int secondLineTop = static_cast<int>(std::find(lineAt.begin(), lineAt.end(), 1) - lineAt.begin());
    ASSERT_LT(secondLineTop, kDemoHeight);
    const int firstLineY = secondLineTop - 6;
    pointAt(firstLineY);
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 0) << "the pointer back on the first line";
    pointAt(firstLineY);
    g_CoreState.inputState.simulatedMouseLeft = 1;
    Frame();
    // No key is pressed from here on: only the click can have decided the choice.
    ASSERT_TRUE(Converse({}, 600, {}, [] {
        return MessageShown() && g_CoreState.runtime.message.lastText.find("Recorded.") != std::string::npos;
    })) << "the click on the first line saves";
    EXPECT_TRUE(fs::exists(demo_.path() / "Save/SaveData01.sav"));
    pointAt(0);
    Frame();
}

// With the pointer resting over "Load", the decide key picks it, and the fairy asks before the load
// drops what was played since the record: the decide key pressed again, the pointer still resting
// where it was, keeps playing. The load happened at once, with nothing asked.
TEST_F(DemoTour, TheFairyAsksBeforeALoadDropsWhatWasPlayedSinceTheRecord) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Converse({1}));
    const std::string answer = SaveWithTheFairy("24_fairy_recorded");
    ASSERT_NE(answer.find("Recorded."), std::string::npos) << answer;
    // Play since the record: a value the record does not hold.
    g_InterpreterState.variables.SetNumber(2000010, 7);
    ASSERT_TRUE(Talk()) << "the save fairy answers";
    for (int frame = 0; frame < 120 && !ChoiceOpen(); ++frame) Frame();
    ASSERT_TRUE(ChoiceOpen());
    Frames(20);
    int restingY = -1;
    for (int y = 0; y < kDemoHeight && restingY < 0; y += 2) {
        g_CoreState.inputState.simulatedMouseX = kDemoWidth / 2;
        g_CoreState.inputState.simulatedMouseY = y;
        Frame();
        if (g_CoreState.runtime.choice.result == 1) restingY = y + 6;
    }
    ASSERT_GE(restingY, 0) << "the pointer found the line \"Load\"";
    const auto rest = [&] {
        g_CoreState.inputState.simulatedMouseX = kDemoWidth / 2;
        g_CoreState.inputState.simulatedMouseY = restingY;
    };
    rest();
    Frame();
    ASSERT_EQ(g_CoreState.runtime.choice.result, 1);
    rest();
    g_CoreState.inputState.simulatedDecide = 1;
    Frame();
    bool asked = false;
    for (int frame = 0; frame < 200 && !asked; ++frame) {
        rest();
        Frame();
        asked = ChoiceOpen() && g_CoreState.runtime.message.lastText.find("drops all you did") != std::string::npos;
    }
    ASSERT_TRUE(asked) << "the fairy asks before the load";
    // The question written out whole.
    for (int frame = 0; frame < 60; ++frame) {
        rest();
        Frame();
    }
    rest();
    Frame();
    ExpectMessageWindow(Shot("24_fairy_asks_before_the_load"));
    rest();
    g_CoreState.inputState.simulatedDecide = 1;
    Frame();
    ASSERT_TRUE(Converse());
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(2000010), 7) << "the play since the record stays";
    EXPECT_EQ(g_CoreState.runtime.message.lastText.find("You are back"), std::string::npos);
    g_CoreState.inputState.simulatedMouseY = 0;
    Frame();
}

// The road west is two tiles wide; each of its lanes leads into the forest.
TEST_F(DemoTour, TheRoadWestLeadsToTheForestFromBothLanes) {
    for (const auto& [lane, north] : {std::pair{7, 3}, std::pair{8, 2}}) {
        SCOPED_TRACE(lane);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Converse({1}));
        StillTheWalkers();
        WalkPath({{kNorth, north}, {kWest, 8}});
        if (HasFatalFailure()) return;
        ASSERT_EQ(g_WorldState.player.y, 2 * lane);
        LeaveBy(kWest, kForest);
    }
}

// Each looping tune of the demo flows from its intro into its loop and from its loop's end into
// its start: no burst of high tones at a join beyond the loudest of the notes before it.
TEST_F(DemoTour, EveryLoopingTuneFlowsIntoItsLoopAndFromItsEndIntoItsStart) {
    struct Tune {
        const char* name;
        int row;           // of the BGM list
        double loopStart;  // seconds from its start: the intro's end
        double loop;       // seconds
    };
    ASSERT_TRUE(Start());
    for (const Tune& tune : {Tune{"village", 0, 1.6, 6.4}, Tune{"forest", 1, 0, 9.6}}) {
        SCOPED_TRACE(tune.name);
        if (tune.row == 1 && !midi_) continue;  // MIDI plays where a sound font is installed
        g_SoundState.soundManager.Play(0, tune.row, 0, 0, -1);
        const size_t start = static_cast<size_t>(frames_) * kSamplesPerGameFrame;
        const double firstSeam = tune.loopStart + tune.loop;
        Frames(static_cast<int>((firstSeam + tune.loop + 0.5) * 60));
        const Capture sound = Sound();
        std::vector<double> joins = {firstSeam, firstSeam + tune.loop};
        if (tune.loopStart > 0) joins.insert(joins.begin(), tune.loopStart);
        for (const double seam : joins) {
            const size_t at = start + static_cast<size_t>(seam * kSoundOutputRate);
            const size_t near = kSoundOutputRate / 25;  // 40 ms: a frame's latency either way
            const double atSeam = sound.HighTones(at - near, at + near);
            const size_t window = 3 * kSoundOutputRate;  // the notes of the seconds before, within the tune
            const double before = sound.HighTones(at > start + window ? at - window : start, at - 2 * near);
            EXPECT_GT(sound.Rms(static_cast<int>(at / kSamplesPerGameFrame) - 60, 60), 300) << "the tune plays";
            EXPECT_LT(atSeam, 1.5 * before) << "join at " << seam << " s: " << atSeam << " against " << before;
        }
    }
}

}  // namespace
