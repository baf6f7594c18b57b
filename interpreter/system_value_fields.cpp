#include "interpreter/system_value_fields.h"

#include <cstring>

#include "core/game_system_state.h"
#include "core/process_settings.h"

namespace {

SystemStateField Int32Field(int32_t* address) { return {address, 4, 0}; }

// A field the record does not hold yet: its default, read only in effect.
SystemStateField Missing(int width, int32_t defaultValue) { return {nullptr, width, defaultValue}; }

int TileOr16() { return TileSize > 0 ? TileSize : 16; }

}  // namespace

SystemStateField LocateSystemStateField(Game_SystemState& state, int n) {
    int tile = TileOr16();
    int scale = ScreenScale > 0 ? ScreenScale : 1;
    int gameWidth = ScreenWidth / scale;
    switch (n) {
    case 0: return Missing(4, 0);
    case 1: case 2: case 3: case 4: return Missing(4, -1);
    case 5: return Missing(2, tile * 10);
    case 6: return Missing(2, static_cast<int>(tile * 4.3));
    case 7: return Missing(4, 0);
    case 8: return Int32Field(&state.defaultFontSize);
    case 9: return Missing(4, 120);
    case 10: return Missing(4, 1);
    case 11: return Missing(4, 1000000);
    case 14: return Missing(1, 1);
    case 15: return Missing(4, 16);
    case 16: return Missing(4, 5);
    case 17: case 18: case 19: return Missing(4, -1);
    case 21: case 22: case 24: return Missing(4, 0);
    case 23: return Missing(4, gameWidth < 640 ? 5 : 10);
    case 25: return Missing(4, -1);
    case 26: case 27: return Missing(4, 14 / scale);
    case 28: return Missing(4, 0);
    case 29: return Int32Field(&state.playSeconds);
    case 31: return Int32Field(&state.measuredFrameRate);
    case 32: return Missing(4, 0);
    case 33: return Int32Field(&state.frameSkipSetting);
    case 36: return Missing(2, 0);
    case 37: return Missing(2, 2);
    case 39: return Missing(4, 0);
    case 40: return Missing(2, static_cast<int>(tile * 4.7));
    case 41: return Missing(2, static_cast<int>(tile * 12.5));
    case 42: return Missing(4, 1);
    case 49: case 50: return Missing(4, 0);
    case 52: return Missing(4, 144);
    case 53: return Missing(4, 145);
    case 54: return Missing(4, 146);
    case 55: return Missing(4, 16);
    case 56: return Missing(4, 32);
    case 57: return Missing(4, 64);
    case 59: case 60: return Missing(4, 0);
    case 61: return Missing(4, -1);
    case 62: case 63: case 64: return Missing(4, 0);
    case 65: return Missing(4, 255);
    case 66: return Missing(4, -1);
    case 67: case 68: case 73: return Missing(4, 0);
    case 74: return {&state.mouseCursorShown, 1, 1};
    case 95: case 97: return Missing(4, 0);
    case 100: case 101: case 102: return Missing(4, 100);
    case 120: case 121: case 122: case 123: return Missing(4, 0);
    case 125: return Missing(4, 5);
    case 127: return Missing(4, 0);
    case 129: case 130: return Missing(4, 100);
    case 131: case 132: return Missing(4, 0);
    case 134: case 135: return Missing(1, 1);
    case 146: return Missing(4, 1);
    default: return Missing(0, 0);
    }
}

int32_t ReadSystemStateField(const SystemStateField& field) {
    if (field.address == nullptr) return field.defaultValue;
    switch (field.width) {
    case 1: return static_cast<int8_t>(*static_cast<uint8_t*>(field.address));
    case 2: {
        int16_t value;
        std::memcpy(&value, field.address, sizeof value);
        return value;
    }
    default: {
        int32_t value;
        std::memcpy(&value, field.address, sizeof value);
        return value;
    }
    }
}

void WriteSystemStateField(const SystemStateField& field, int32_t value) {
    if (field.address == nullptr) return;
    switch (field.width) {
    case 1: *static_cast<uint8_t*>(field.address) = static_cast<uint8_t>(value); break;
    case 2: {
        int16_t low = static_cast<int16_t>(value);
        std::memcpy(field.address, &low, sizeof low);
        break;
    }
    default: std::memcpy(field.address, &value, sizeof value); break;
    }
}

int32_t* FollowerShadowEntry(Game_SystemState&, int) { return nullptr; }

std::string* LocateSystemStateText(Game_SystemState&, int) { return nullptr; }
