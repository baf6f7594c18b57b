// Writes the bundled demo game, "はじまりの村", into the folder given on the command line: a
// village, a house and a forest glade with people to talk to, drawn and sounded by our own code.
// With --packed the data sub-folders are packed into ".zant" archives by our archive writer.
#include <filesystem>
#include <iostream>
#include <string>

#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "tools/demo/demo_effects.h"
#include "tools/demo/demo_icons.h"
#include "tools/demo/demo_images.h"
#include "tools/demo/demo_map_characters.h"
#include "tools/demo/demo_map_look.h"
#include "tools/demo/demo_map_sky.h"
#include "tools/demo/demo_messages.h"
#include "tools/demo/demo_music.h"
#include "tools/demo/demo_pictures.h"
#include "tools/demo/demo_save_menu.h"
#include "tools/demo/demo_shapes.h"
#include "tools/demo/demo_sounds.h"
#include "tools/demo/demo_star_well.h"
#include "tools/demo/demo_world.h"
#include "tools/gamedata/archive_writer.h"
#include "tools/gamedata/game_writer.h"

namespace {

constexpr int kWidth = 20, kHeight = 15;
constexpr int kEmptyCell = 100000;  // the empty autotile cell of the upper layers
enum DemoMap { kVillage = 0, kHouse = 1, kForest = 2 };

// Command codes of the lists below.
constexpr int32_t kMessage = 101;
constexpr int32_t kTransfer = 130;
constexpr int32_t kColorTone = 151;
constexpr int32_t kSound = 140;
constexpr int32_t kCallEvent = 210;
constexpr int32_t kWait = 180;
constexpr int32_t kCommonEventCallBase = 500000;
enum DemoCommonEvent { kGreeting = 0 };

EventCommand Say(const std::string& text) { return MakeCommand({kMessage}, {text}); }
EventCommand Transfer(int map, int x, int y) { return MakeCommand({kTransfer, -1, x, y, map, 0}); }
// A short white flash: R, G, B at 100 % with the flash bit, over 20 frames.
EventCommand Flash() { return MakeCommand({kColorTone, (1 << 24) | (100 << 16) | (100 << 8) | 100, 20}); }
// Plays a sound effect by its row of the system database's SE type (kind 2 in bits 4-7).
EventCommand PlaySe(DemoSound sound) { return MakeCommand({kSound, (2 << 4) | (sound << 8), 0}); }
EventCommand CallCommon(DemoCommonEvent event) { return MakeCommand({kCallEvent, kCommonEventCallBase + event, 0}); }
// Leaving a place: the music fades out (BGM row "none" with a fade) while the screen darkens,
// both from the first frame, so the way out answers at once; the list waits for them, moves the
// hero and brightens the new place.
constexpr int kMusicFadeFrames = 40, kBrightenFrames = 12;
EventCommand Tone(int percent, int frames) {
    return MakeCommand({kColorTone, percent << 16 | percent << 8 | percent, frames});
}
std::vector<EventCommand> LeaveTo(int map, int x, int y) {
    return {MakeCommand({kSound, (0 << 4) | (0xFFFF << 8), kMusicFadeFrames}), Tone(0, kMusicFadeFrames),
            MakeCommand({kWait, kMusicFadeFrames}), Transfer(map, x, y), Tone(100, kBrightenFrames)};
}
std::vector<EventCommand> Then(std::vector<EventCommand> first, std::vector<EventCommand> more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

MapData EmptyMap(const std::string& name, int ground) {
    MapData map;
    map.settings.name = name;
    map.settings.settingValue = 0;  // tileset 0
    map.settings.width = kWidth;
    map.settings.height = kHeight;
    map.layers[0] = MapLayer(kWidth, kHeight, ground);
    map.layers[1] = MapLayer(kWidth, kHeight, kEmptyCell);
    map.layers[2] = MapLayer(kWidth, kHeight, kEmptyCell);
    return map;
}

void Fill(MapData& map, int layer, int x, int y, int w, int h, int tile) {
    for (int i = x; i < x + w; ++i)
        for (int j = y; j < y + h; ++j) map.layers[layer][i][j] = tile;
}

// An event with one page; trigger 0 starts on the action key, 3 when the hero touches it.
MapEventDef Person(int id, const std::string& name, int x, int y, const std::string& chip,
                   std::vector<EventCommand> commands, uint8_t trigger = 0) {
    MapEventDef event;
    event.eventId = id;
    event.name = name;
    event.x = x;
    event.y = y;
    EventPage page;
    page.graphicFile = chip;
    page.startTrigger = trigger;
    page.commands = std::move(commands);
    event.pages = {page};
    return event;
}

MapData Village() {
    MapData map = EmptyMap("はじまりの村", kGrass);
    Fill(map, 0, 0, 7, kWidth, 2, kPath);  // the road east to west
    Fill(map, 0, 9, 9, 2, 6, kPath);       // the lane to the south
    Fill(map, 0, 14, 10, 4, 3, kWater);    // the pond
    Fill(map, 0, 13, 10, 1, 3, kSand);
    // Woods all around, but for the road west: no way seems to lead on that does not. The road
    // east is closed for works, as its sign says; the lane south ends in the woods.
    Fill(map, 1, 0, 0, kWidth, 1, kTree);
    Fill(map, 1, 0, kHeight - 1, kWidth, 1, kTree);
    Fill(map, 1, kWidth - 1, 0, 1, kHeight, kTree);
    Fill(map, 1, 0, 0, 1, 7, kTree);
    Fill(map, 1, 0, 9, 1, kHeight - 9, kTree);
    Fill(map, 1, 3, 2, 6, 2, kRoof);  // the elder's house
    Fill(map, 1, 3, 4, 6, 2, kWall);
    map.layers[1][5][5] = kDoor;
    Fill(map, 0, 2, 10, 3, 2, kFlowers);
    map.events = {
        Person(0, "村人", 12, 6, "CharaChip/villager.png",
               {CallCommon(kGreeting), Say("ようこそ、はじまりの村へ！\nWelcome to the Village of Beginnings!"),
                Say("長老の家は道の北側だよ。\n扉の前で決定キーを押してごらん。\n"
                    "The elder's house is north of the road:\nface its door and press the decide key.")}),
        Person(1, "長老の家の扉", 5, 5, "",
               Then({PlaySe(kDoorSound), Say("ギイ……\nCreak...")}, LeaveTo(kHouse, 9, 12))),
        Person(2, "看板", 8, 9, kDemoSignChip,
               {Say("← 森の広場　　→ 東の街道（工事中）\n← Forest glade　　→ East road (closed for works)")}),
        Person(3, "西の出口", 0, 7, "", LeaveTo(kForest, 18, 7), 3),
        // On the water by the shore, which no one steps on: the hero on the sand looks at it.
        Person(4, "池", 14, 11, "", {Say("水面がきらきらと光っている。\nThe water sparkles in the light.")}),
        // The road is two tiles wide: its lower lane leads out west too.
        Person(5, "西の出口", 0, 8, "", LeaveTo(kForest, 18, 7), 3),
    };
    // The road east ends in the woods: walking into them on either lane tells why.
    for (int lane : {7, 8})
        map.events.push_back(Person(lane - 1, "東の街道", kWidth - 1, lane, "",
                                    {Say("東の街道は工事中で、まだ通れない。\n"
                                         "The east road is closed for works: no way through yet.")},
                                    3));
    // So does the lane south, where it meets the woods.
    for (int lane : {9, 10})
        map.events.push_back(Person(lane - 1, "南の小道", lane, kHeight - 1, "",
                                    {Say("小道は森の茂みで行き止まりだ。\n"
                                         "The lane south ends in thick woods: no way through.")},
                                    3));
    return map;
}

MapData House() {
    MapData map = EmptyMap("長老の家", kFloor);
    Fill(map, 1, 0, 0, kWidth, 2, kWall);
    Fill(map, 1, 0, 0, 1, kHeight, kWall);
    Fill(map, 1, kWidth - 1, 0, 1, kHeight, kWall);
    Fill(map, 1, 0, kHeight - 1, kWidth, 1, kWall);
    map.layers[1][9][kHeight - 1] = kDoor;
    Fill(map, 1, 3, 2, 4, 1, kShelf);
    Fill(map, 0, 8, 6, 4, 3, kRug);
    map.layers[1][14][4] = kTable;
    map.layers[1][16][3] = kPot;
    map.layers[1][4][10] = kChest;
    map.events = {
        Person(0, "長老", 10, 5, "CharaChip/elder.png",
               {Say("おお、旅の者か。よく来たのう。\nAh, a traveller. Welcome, welcome."),
                Say("この世界はまだ作りかけじゃ。\nじゃが、光は確かにここにある。\n"
                    "This world is not finished yet,\nbut the light is surely here."),
                PlaySe(kChimeSound), Flash(),
                Say("……見えたかの？\n西の森の妖精にも会ってゆくとよい。\n"
                    "...Did you see it?\nGo and meet the fairy of the west forest, too.")}),
        Person(1, "宝箱", 4, 10, "",
               {Say("宝箱は空っぽだった。\nだれかが先に開けたらしい。\n"
                    "The chest is empty.\nSomeone must have opened it first.")}),
        Person(2, "出口", 9, 13, "", {PlaySe(kDoorSound), Transfer(kVillage, 5, 6)}, 3),
        Person(3, "つぼ", 16, 3, "",
               {Say("つぼの中をのぞいた。……何も入っていない。\nYou peek into the pot... nothing inside.")}),
    };
    // Each tile of the bookshelf answers alike.
    for (int x = 3; x <= 6; ++x)
        map.events.push_back(Person(x + 1, "本棚", x, 2, "",
                                    {Say("古い本がぎっしり並んでいる。\n"
                                         "Old books fill the shelf, too dusty to read.")}));
    return map;
}

MapData Forest() {
    MapData map = EmptyMap("森の広場", kGrass);
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            bool edge = x < 2 || y < 2 || y > kHeight - 3 || (x > kWidth - 3 && (y < 6 || y > 8));
            if (edge) map.layers[1][x][y] = kTree;
        }
    }
    // The path leads into the flower bed up to the fairy; she and the flowering bush stand on
    // ground that hides no feet, so only a walker in the flowers fades there.
    Fill(map, 0, 7, 5, 6, 5, kFlowers);
    Fill(map, 0, 10, 7, 10, 1, kPath);
    map.layers[0][12][9] = kGrass;
    map.events = {
        Person(0, "妖精", 10, 7, "CharaChip/fairy.png",
               {Say("あら、人間さん？　めずらしいわね。\nOh, a human? How rare."),
                Say("この森の花は、遊んでくれた人の数だけ咲くの。\n"
                    "The flowers of this forest bloom\nonce for everyone who plays here."),
                PlaySe(kSparkleSound), Flash(), Say("ありがとう！　また来てね。\nThank you! Come again.")}),
        // The opening east is three tiles wide; each leads back to the village road.
        Person(1, "東の出口", 19, 7, "", LeaveTo(kVillage, 1, 7), 3),
        Person(2, "東の出口", 19, 6, "", LeaveTo(kVillage, 1, 7), 3),
        Person(3, "東の出口", 19, 8, "", LeaveTo(kVillage, 1, 8), 3),
    };
    return map;
}

DatabaseTypeDesc PlaceholderType(const std::string& name) { return DatabaseTypeDesc{name, {{"値"}}, {{"", {0}}}}; }

void DescribeDatabases(GameDescription& game) {
    std::vector<DatabaseTypeDesc> system;
    DatabaseTypeDesc maps{"マップ設定", {{"マップファイル", true}, {"BGM"}, {"BGS"}, {"ループ"}, {"遠景"}}, {}};
    // Each map starts its own music (a BGM row) and keeps the BGS (-2).
    int map = 0;
    for (const char* file : {"MapData/Village.mps", "MapData/House.mps", "MapData/Forest.mps"}) {
        maps.rows.push_back({file, {std::string(file), DemoMapMusic(map++), -2, 0, 0}});
    }
    system.push_back(maps);
    for (const char* name : {"BGM", "BGS", "SE"}) {
        system.push_back(DatabaseTypeDesc{name, {{"ファイル名", true}, {"音量"}, {"ピッチ"}, {"ループ"}}, {}});
    }
    for (int row = 0; row < kDemoMusicCount; ++row) {
        system[1].rows.push_back({DemoMusicFile(row), {std::string(DemoMusicFile(row)), 80, 100, 0}});
    }
    const char* seNames[kDemoSoundCount] = {"扉", "チャイム", "きらめき"};
    for (int sound = 0; sound < kDemoSoundCount; ++sound) {
        system.back().rows.push_back({seNames[sound], {std::string(DemoSoundFile(sound)), 80, 100, 0}});
    }
    for (const char* name : {"予備4", "予備5", "予備6"}) system.push_back(PlaceholderType(name));
    system.push_back(DatabaseTypeDesc{"初期位置", {{"マップ"}, {"X"}, {"Y"}}, {{"主人公", {kVillage, 9, 10}}}});
    system.push_back(PlaceholderType("予備8"));
    system.push_back(DatabaseTypeDesc{"影画像", {{"ファイル名", true}}, {{"影なし", {std::string()}}}});
    system.push_back(DatabaseTypeDesc{"ウィンドウ画像",
                                      {{"ファイル名", true}, {"コマ数"}},
                                      {{"カーソル", {std::string(kDemoKeyWaitCursor), kDemoKeyWaitFrames}},
                                       {"選択肢", {std::string(kDemoChoiceBox), 1}},
                                       {"選択カーソル", {std::string(kDemoChoiceCursor), kDemoChoiceCursorFrames}}}});
    system.push_back(PlaceholderType("予備11"));
    system.push_back(DatabaseTypeDesc{
        "文字色",
        {{"赤"}, {"緑"}, {"青"}},
        {{"白", {255, 255, 255}}, {"赤", {255, 80, 80}}, {"青", {120, 160, 255}}, {"墨", {50, 34, 20}}}});
    system.push_back(DemoPanoramaFogType());
    // Types 14 and 15 size the normal variables and the first spare set, 0-99 each: the greeting's
    // flag, the menu's cursor, the well's counts.
    for (const char* name : {"通常変数", "予備変数1"})
        system.push_back(DatabaseTypeDesc{name, {{"値"}}, std::vector<DatabaseRowDesc>(100, DatabaseRowDesc{"", {0}})});
    game.databases[2] = DescribeDatabase(system);
    game.databases[0] = DescribeDatabase(
        {DatabaseTypeDesc{"アイテム",
                          {{"名前", true}, {"価格"}},
                          {{"薬草", {std::string("薬草"), 10}}, {"花の種", {std::string("花の種"), 5}}}}});
    game.databases[1] = DescribeDatabase(
        {DatabaseTypeDesc{"主人公", {{"名前", true}, {"レベル"}}, {{"主人公", {std::string("あなた"), 1}}}}});
}

GameDescription DemoGame() {
    GameDescription game;
    game.info.Texts[0] = "はじまりの村";
    game.info.Texts[7] = "CharaChip/hero.png";
    game.info.Options[1] = 4;  // character chips with four directions
    // Everyone steps a whole tile: the hero rests on tiles, so the action key reaches the tile in
    // front of it, where the people and things stand.
    game.info.Options[8] = 1;
    game.info.Values[15] = 300;
    for (auto [file, map] : {std::pair{"MapData/Village.mps", Village()}, std::pair{"MapData/House.mps", House()},
                             std::pair{"MapData/Forest.mps", Forest()}}) {
        MapFileDescription description;
        description.fileName = file;
        description.map = map;
        game.maps.push_back(description);
    }
    // Called by the villager: every greeting in the village sounds the same chime.
    CommonEvent greeting;
    greeting.index = kGreeting;
    greeting.name = "あいさつ";
    greeting.trigger = 0x20;  // started only by calls
    greeting.commands = {PlaySe(kChimeSound), Say("こんにちは！\nHello!")};
    game.commonEvents = {greeting};
    AddDemoMusic(game);  // first: its music starts before the opening talk waits for the player
    AddDemoMessages(game, kChimeSound);
    DescribeDatabases(game);
    AddWorldToDemo(game);
    AddDemoSaveMenu(game);

    Tileset village;
    village.name = "村";
    village.imageFiles[0] = "MapChip/demo_tiles.png";
    village.tileTags.assign(32 + kDemoTileCount, 0);
    village.tileFlags.assign(32 + kDemoTileCount, 0);
    // Doors are walked through by their events, not stepped on: the decide key reaches them from
    // the tile in front.
    for (int blocked : {kWater, kTree, kWall, kRoof, kDoor, kTable, kChest, kShelf, kPot})
        village.tileFlags[32 + blocked] = 0xF;
    game.tilesets.tilesets = {village};
    return game;
}

// Packs each data sub-folder into an archive of the variant the player opens with its
// built-in key when no key file is given.
bool PackDemo(const std::string& folder) {
    ArchiveWriteOptions options;
    options.variant = ArchiveVariantForProbeCode(kProbeVariant0);
    options.keyText = ArchiveKeyForProbeCode(kProbeVariant0, "", "");
    return PackGameData(folder, GameDataPacking::EachSubfolder, options);
}

}  // namespace

int main(int argc, char** argv) {
    const bool packed = argc == 3 && std::string(argv[1]) == "--packed";
    if (argc != 2 && !packed) {
        std::cerr << "usage: make-demo [--packed] OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string folder = argv[argc - 1];
    const std::string data = folder + "/Data/";
    GameDescription game = DemoGame();
    bool ok = AddDemoPictures(game, data) && AddDemoShapes(game, data) && AddDemoEffects(game, data) &&
              AddDemoIcons(game, data) && AddDemoMapLook(game, data) && AddDemoStarWell(game, data) &&
              AddDemoMapSky(game, data) && AddDemoCharacters(game, data) && WriteGame(folder, game) &&
              WriteDemoImages(data) && WriteDemoSounds(data) && WriteDemoMusic(data) && WriteDemoWindowImages(data);
    if (ok && packed) ok = PackDemo(folder);
    if (!ok) {
        std::cerr << "make-demo: cannot write the demo game into " << folder << "\n";
        return 1;
    }
    return 0;
}
