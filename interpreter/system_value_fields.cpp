#include "interpreter/system_value_fields.h"

#include <cstring>

#include "core/game_system_state.h"

namespace {

SystemStateField Field(int32_t* address) { return {address, 4, 0}; }
SystemStateField Field(int16_t* address) { return {address, 2, 0}; }
SystemStateField Field(uint8_t* address) { return {address, 1, 0}; }

}  // namespace

SystemStateField LocateSystemStateField(Game_SystemState& state, int n) {
    // clang-format off
    switch (n) {
    case 0: return Field(&state.systemValue0);
    case 1: return Field(&state.messageWindowX);
    case 2: return Field(&state.messageWindowY);
    case 3: return Field(&state.choiceWindowX);
    case 4: return Field(&state.choiceWindowY);
    case 5: return Field(&state.messagePlacementX);
    case 6: return Field(&state.messagePlacementY);
    case 7: return Field(&state.choiceValue);
    case 8: return Field(&state.defaultFontSize);
    case 9: return Field(&state.messageSpeed);
    case 10: return Field(&state.messageValue);
    case 11: return Field(&state.stringPictureSpeed);
    case 14: return Field(&state.choiceOption);
    case 15: return Field(&state.keyRepeatDelay);
    case 16: return Field(&state.keyRepeatInterval);
    case 17: case 18: case 19: return Field(&state.choiceSounds[n - 17]);
    case 21: return Field(&state.textEngineValue);
    case 22: return Field(&state.choiceLayout);
    case 23: return Field(&state.textObjectValue);
    case 24: return Field(&state.savedDataFlag);
    case 25: return Field(&state.lastSaveSlot);
    case 26: return Field(&state.choiceLayoutX);
    case 27: return Field(&state.choiceLayoutY);
    case 28: return Field(&state.elapsedFrames);
    case 29: return Field(&state.playSeconds);
    case 31: return Field(&state.measuredFrameRate);
    case 32: return Field(&state.drawnFrameRate);
    case 33: return Field(&state.frameSkipSetting);
    case 36: return Field(&state.heroShadowIndex);
    case 37: return Field(&state.followerSpacing);
    case 39: return Field(&state.stringInputActive);
    case 40: return Field(&state.stringInputBoxX);
    case 41: return Field(&state.stringInputBoxY);
    case 42: return Field(&state.stringInputFontStyle);
    case 49: return Field(&state.characterYShift);
    case 50: return Field(&state.routeNoWait);
    case 52: return Field(&state.decideKey);
    case 53: return Field(&state.cancelKey);
    case 54: return Field(&state.subKey);
    case 55: return Field(&state.decidePad);
    case 56: return Field(&state.cancelPad);
    case 57: return Field(&state.subPad);
    case 59: return Field(&state.keyInputOption1);
    case 60: return Field(&state.keyInputOption2);
    case 61: return Field(&state.fogNumber);
    case 62: return Field(&state.fogSpeedX);
    case 63: return Field(&state.fogSpeedY);
    case 64: return Field(&state.fogBlend);
    case 65: return Field(&state.fogOpacity);
    case 66: return Field(&state.panoramaNumber);
    case 67: return Field(&state.panoramaSpeedX);
    case 68: return Field(&state.panoramaSpeedY);
    case 73: return Field(&state.windowKeyMode);
    case 74: return Field(&state.mouseCursorShown);
    case 95: return Field(&state.bgmPlayValues[0]);
    case 97: return Field(&state.bgsPlayValues[0]);
    case 100: return Field(&state.bgmVolume);
    case 101: return Field(&state.bgsVolume);
    case 102: return Field(&state.seVolume);
    case 121: return Field(&state.ImageChipMode);
    case 122: return Field(&state.SubPixelDrawing);
    case 123: return Field(&state.pictureOption);
    case 125: return Field(&state.fontThickness);
    case 127: return Field(&state.layersLeftOut);
    case 129: return Field(&state.diagonalSpeedPercentX);
    case 130: return Field(&state.diagonalSpeedPercentY);
    case 131: return Field(&state.cameraOffsetX);
    case 132: return Field(&state.cameraOffsetY);
    case 134: return Field(&state.hatSwitchOn);
    case 135: return Field(&state.stickSwitchOn);
    case 146: return Field(&state.padSelection);
    default: return {nullptr, 0, 0};
    }
    // clang-format on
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

int32_t* FollowerShadowEntry(Game_SystemState& state, int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= state.followerShadowIndices.size()) return nullptr;
    return &state.followerShadowIndices[static_cast<size_t>(entry)];
}

std::string* LocateSystemStateText(Game_SystemState& state, int n) {
    switch (n) {
        case 26: return &state.messageText1;
        case 27: return &state.messageText2;
        case 30: return &state.panoramaSetting;
        case 31: return &state.fogSetting;
        case 33: return &state.bgmFileName;
        case 34: return &state.bgsFileName;
        default: return nullptr;
    }
}
