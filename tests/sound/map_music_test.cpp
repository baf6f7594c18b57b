// A map's BGM and BGS from its settings in the system database, heard through the capture.
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "sound/map_music_play.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/sound_capture.h"
#include "tests/support/sound_rows.h"

namespace {

// Map settings: the file, BGM, BGS, loop, panorama, BGM file text, BGS file text.
struct MapMusicRow {
    // A number of 0 or more is a row of the sound tables. The tests below also use -1 to stop, -2
    // to keep what plays and -3 to take the file text instead.
    int bgm, bgs;
    // A text is a file name, optionally followed by a line break and a volume: "tone.wav\n70"
    // plays tone.wav at 70.
    std::string bgmText, bgsText;
};

class MapMusicTest : public SoundCaptureTest {
protected:
    void SetUp() override {
        SoundCaptureTest::SetUp();
        g_CoreState.systemState = Game_SystemState();
        g_GameInfo.Values.assign(16, 0);
        g_GameInfo.Values[15] = 250;
        g_UpdateDivider = 1;
        g_SoundState.soundManager = SoundManager();
        g_SoundState.soundManager.ResizeTables();
        // The copy must be taken before Enter rewrites type 0 of the system database; TearDown
        // puts it back, so the maps made here don't reach later tests.
        savedDatabase_ = g_DataState.systemDatabase;
        rows_.Write("tone.wav", WavBytes(SineTone(1000, 48000, 48000, 0.5), 48000, 1));
        rows_.Write("rain.wav", WavBytes(SineTone(300, 48000, 48000, 0.5), 48000, 1));
        rows_.Set(0, 0, "tone.wav", 60);
        rows_.Set(1, 0, "rain.wav", 40);
        // This is a global pointer that outlives the test, so TearDown sets it back to null.
        g_MapMusicPort = PlayMapMusic;
        g_WorldState.currentMap = CurrentMap();
    }
    void TearDown() override {
        g_MapMusicPort = nullptr;
        g_SoundState.soundManager = SoundManager();
        g_DataState.systemDatabase = savedDatabase_;
        g_WorldState.currentMap = CurrentMap();
        SoundCaptureTest::TearDown();
    }
    // Enters map `id` whose settings are `row`, in a settings type of `items` items.
    static void Enter(int id, const MapMusicRow& row, int items = 7) {
        DatabaseTypeTable& maps = g_DataState.systemDatabase.types[0];
        // The order is that of the settings listed above the struct. Three of the seven entries
        // match the row's three strings and four match its four numbers, so the vectors filled
        // below must keep those sizes.
        maps.slotKinds = {2000, 1000, 1001, 1002, 1003, 2001, 2002};
        // Fewer items cut the list from its end: 5 drops the two file texts, although the row
        // itself still carries its strings.
        maps.slotKinds.resize(static_cast<size_t>(items));
        DatabaseRow r;
        r.numbers = {row.bgm, row.bgs, 0, 0};
        r.strings = {"", row.bgmText, row.bgsText};
        // The table must reach `id` before it is indexed. New rows are filled with copies of `r`,
        // so entering map 1 in an empty table fills row 0 as well; rows already there keep their
        // settings.
        if (maps.rows.size() <= static_cast<size_t>(id)) maps.rows.resize(static_cast<size_t>(id) + 1, r);
        maps.rows[static_cast<size_t>(id)] = r;
        // StartSound takes no arguments, so the map number has to be in place before the call.
        g_WorldState.currentMap.mapId = id;
        g_WorldState.currentMap.StartSound();
    }
    SoundRows rows_;
    Database savedDatabase_;
};

TEST_F(MapMusicTest, RowsPlayAtFullVolumeAtOnceMinusOneStopsMinusTwoKeeps) {
    SoundManager& m = g_SoundState.soundManager;
    g_CoreState.systemState.bgmVolume = 50;
    Enter(1, {0, 0, "", ""});
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 0);
    EXPECT_EQ(g_CoreState.systemState.currentBgs, 0);
    // A fade of one step that has not yet counted: the single UpdateFade below is enough to finish
    // it.
    EXPECT_EQ(m.bgm.fadeLength, 1);
    EXPECT_EQ(m.bgm.fadeCounter, 0);
    EXPECT_EQ(m.bgm.volume, 30);  // 50 % of the row's 60
    EXPECT_EQ(m.bgs.volume, 40);
    // The play values keep the row's own 60, not the 30 left after the system volume, so a later
    // change of that volume can start from the full figure.
    EXPECT_EQ(g_CoreState.systemState.bgmPlayValues[0], 60);
    const int handle = m.bgm.handle;
    m.UpdateFade();
    EXPECT_EQ(GetSoundVolume(handle), static_cast<int>(30 * m.volumeScale)) << "full volume after one update";

    // -2 keeps what plays, still at its full volume at once.
    g_CoreState.systemState.bgmVolume = 100;
    // 5 is a volume that no setting here gives. Finding 60 afterwards shows that -2 worked the
    // volume out anew, as 100 % of the row's 60, while the handle stayed the same.
    m.bgm.volume = 5;
    Enter(2, {-2, -2, "", ""});
    EXPECT_EQ(g_CoreState.systemState.currentBgm, 0);
    EXPECT_EQ(m.bgm.handle, handle);
    EXPECT_EQ(m.bgm.volume, 60);

    Enter(3, {-1, -1, "", ""});
    EXPECT_EQ(g_CoreState.systemState.currentBgm, -1);
    EXPECT_EQ(g_CoreState.systemState.currentBgs, -1);
    EXPECT_EQ(m.bgm.handle, 0);
}

TEST_F(MapMusicTest, FileTextsPlayAndTheSameFileIsRetunedNotRestarted) {
    SoundManager& m = g_SoundState.soundManager;
    Enter(1, {-3, -3, "tone.wav\n70", "rain.wav"});
    EXPECT_EQ(g_CoreState.systemState.bgmFileName, "tone.wav");
    EXPECT_EQ(g_CoreState.systemState.bgsFileName, "rain.wav");
    EXPECT_EQ(m.bgm.volumeItem, 70);
    EXPECT_EQ(m.bgm.volume, 70);
    // The handles and the row number are remembered as they come, since the test needs them only
    // to stay the same on the next map.
    const int bgm = m.bgm.handle, bgs = m.bgs.handle, row = g_CoreState.systemState.currentBgm;
    ASSERT_NE(bgm, 0);
    // The sound has to move off position 0 first, or a restart on the next map could not be told
    // from playing on.
    RunFrames(30);
    const int played = GetSoundPositionMs(bgm);
    EXPECT_GT(played, 0);

    // Only the volume in the BGM text differs from map 1, so the file name alone must decide that
    // this is the same music.
    Enter(2, {-3, -3, "tone.wav\n90", "rain.wav"});
    EXPECT_EQ(m.bgm.handle, bgm);
    EXPECT_EQ(m.bgs.handle, bgs);
    EXPECT_EQ(g_CoreState.systemState.currentBgm, row);
    EXPECT_GE(GetSoundPositionMs(bgm), played) << "retuned, not started again";
    EXPECT_EQ(m.bgm.volume, 90);

    // Without the text items a file-text setting plays nothing and keeps what plays.
    Enter(3, {-3, -3, "", ""}, 5);
    // With five items, -3 has no text to read. Unlike -1 it does not stop the music, so both
    // handles from map 1 are still in place.
    EXPECT_EQ(m.bgm.handle, bgm);
    EXPECT_EQ(m.bgs.handle, bgs);
}

}  // namespace
