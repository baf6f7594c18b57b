// The BGM and BGS a map sets in the system database's map settings (type 0): item 1 the BGM,
// item 2 the BGS, items 5 and 6 their file texts.
#include "world/map_music.h"

#include "data/data_state.h"
#include "data/database.h"
#include "world/current_map.h"

void (*g_MapMusicPort)(const MapMusicSetting& setting) = nullptr;

namespace {

constexpr int kMapSettingsType = 0;
constexpr int32_t kPlayFileText = -3;

}  // namespace

void CurrentMap::StartSound() {
    for (int kind = 0; kind < 2; ++kind) {
        MapMusicSetting music;
        music.kind = kind;
        // Map settings without the item keep what plays, instead of reporting at every entry.
        const int items = g_DataState.systemDatabase.CountFields(kMapSettingsType);
        if (items > kind + 1) music.setting = g_DataState.systemDatabase.ReadNumber(kMapSettingsType, mapId, kind + 1);
        const int textItem = kind + 5;
        if (music.setting == kPlayFileText && items > textItem) {
            music.byFileText = true;
            music.fileText = g_DataState.systemDatabase.ReadString(kMapSettingsType, mapId, textItem);
        }
        if (g_MapMusicPort) g_MapMusicPort(music);
    }
}
