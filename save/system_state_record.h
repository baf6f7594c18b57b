#pragma once
// The game-wide state record inside a save body (record 2): one walk of its fields, in the order
// and widths of the save, for measuring, writing and reading. Groups added by later save versions
// are read only from saves of that version on; the writer always writes them all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_system_state.h"
#include "data/data_state.h"
#include "data/database.h"

void WriteSystemStateRecord(Game_SystemState& state);
// False on a damaged record, which is then left as it was. Loading the live record also shows
// or hides the mouse cursor and makes the filter screen as the save had them.
bool ReadSystemStateRecord(Game_SystemState& state);

// The walk, which the tests also run with their own `Io` to see that it visits every saved member.
namespace system_state_walk {

// The last ten rows of the BGM and BGS lists are where sounds played by file name are placed;
// such a sound is saved as -3 and placed there again after a load.
inline constexpr int32_t kSoundByFileName = -3;
inline constexpr int32_t kSpareSoundRows = 10;

inline int32_t SavedSoundIndex(int32_t index, size_t listType) {
    const std::vector<DatabaseTypeTable>& types = g_DataState.systemDatabase.types;
    int32_t rows = types.size() > listType ? static_cast<int32_t>(types[listType].rows.size()) : -1;
    return index < rows - kSpareSoundRows ? index : kSoundByFileName;
}

template <class Io>
void WalkI32s(Io& io, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) io.I32(values[i]);
}

template <class Io>
void WalkI16s(Io& io, int16_t* values, int count) {
    for (int i = 0; i < count; ++i) io.I16(values[i]);
}

// A list stored with an int32 count. Reading enlarges a shorter list and keeps the surplus
// entries of a longer one.
template <class Io, class T, class Each>
void WalkSavedList(Io& io, std::vector<T>& list, int minBytesEach, Each each) {
    int32_t count = static_cast<int32_t>(list.size());
    io.I32(count);
    if (!io.Fits(count, minBytesEach)) return;
    if constexpr (Io::kReading) {
        if (list.size() < static_cast<size_t>(count)) list.resize(static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < count; ++i) each(list[static_cast<size_t>(i)]);
}

template <class Io>
void WalkFilterTargets(Io& io, ScreenFilterPass& pass) {
    WalkI32s(io, pass.target, 3);
    io.I32(pass.blurTarget);
    io.I32(pass.framesLeft);
    io.I32(pass.blurFramesLeft);
}

template <class Io>
void WalkFilterOrigins(Io& io, ScreenFilterPass& pass) {
    WalkI32s(io, pass.origin, 3);
    io.I32(pass.blurOrigin);
    io.I32(pass.framesTotal);
    io.I32(pass.blurFramesTotal);
}

template <class Io>
void WalkSystemState(Io& io, Game_SystemState& s) {
    auto text32 = [&](std::string& text) { io.Text(text); };
    auto number = [&](int32_t& value) { io.I32(value); };

    io.U8(s.spareByte1);
    io.U8(s.spareByte2);
    io.I32(s.playSeconds);
    io.I32(s.spareNumber);
    int32_t bgm = Io::kReading ? 0 : SavedSoundIndex(s.currentBgm, 1);
    int32_t bgs = Io::kReading ? 0 : SavedSoundIndex(s.currentBgs, 2);
    io.I32(bgm);
    io.I32(bgs);
    if constexpr (Io::kReading) s.currentBgm = bgm, s.currentBgs = bgs;
    // A load keeps the player's own speed.
    io.WrittenF32(s.gameSpeedFactor);
    io.WrittenI32(s.frameSkipSetting);
    io.I32(s.systemValue0);
    io.I32(s.messageWindowX);
    io.I32(s.messageWindowY);
    io.I32(s.choiceWindowX);
    io.I32(s.choiceWindowY);
    WalkI32s(io, s.choiceSounds, 3);
    io.I32(s.choiceValue);
    WalkI16s(io, s.screenTone, 3);
    WalkI16s(io, s.toneTarget, 3);
    WalkI16s(io, s.toneOrigin, 3);
    io.I16(s.toneFramesLeft);
    io.I16(s.toneFramesTotal);
    WalkI16s(io, s.flashColor, 3);
    io.I16(s.flashFramesLeft);
    io.I16(s.flashFramesTotal);
    io.I32(s.defaultFontSize);
    io.I32(s.panoramaNumber);
    io.I32(s.panoramaSpeedX);
    io.I32(s.panoramaSpeedY);
    io.I32(s.fogNumber);
    io.I32(s.fogSpeedX);
    io.I32(s.fogSpeedY);
    io.I32(s.fogBlend);
    io.I32(s.fogOpacity);
    io.U8(s.moveDuringEvents);
    io.I16(s.heroShadowIndex);
    io.I32(s.keyRepeatDelay);
    io.I32(s.keyRepeatInterval);
    io.I16(s.messagePlacementX);
    io.I16(s.messagePlacementY);
    io.I16(s.stringInputBoxX);
    io.I16(s.stringInputBoxY);
    io.I32(s.messageSpeed);
    io.I32(s.stringPictureSpeed);
    io.I32(s.messageValue);
    io.U8(s.choiceOption);
    if (io.UpTo(96)) io.ReadOnlyI32();
    io.I32(s.scrollLock);
    if (io.Since(98)) {
        io.I32(s.textEngineValue);
        io.I32(s.windowKeyMode);
    }
    if (io.Since(100)) {
        io.I32(s.transitionImage);
        io.I32(s.transitionValue);
        io.U8(s.transitionFlag);
        WalkSavedList(io, s.partyNames, 4, text32);
        WalkSavedList(io, s.followerShadowIndices, 4, number);
        io.I32(s.choiceLayout);
        io.I32(s.panoramaParallax);
        io.I32(s.fogParallax);
        io.I32(s.keyInputOption1);
        io.I32(s.keyInputOption2);
    }
    if (io.Since(101)) {
        io.I32(s.decideKey);
        io.I32(s.decidePad);
        io.I32(s.cancelKey);
        io.I32(s.cancelPad);
        io.I32(s.subKey);
        io.I32(s.subPad);
    }
    if (io.Since(102)) io.I16(s.followerSpacing);
    if (io.Since(103)) {
        io.Text16(s.messageText1);
        io.Text16(s.messageText2);
    }
    if (io.Since(104)) io.I32(s.elapsedFrames);
    if (io.Since(106)) {
        io.I32(s.bgmVolume);
        io.I32(s.bgsVolume);
        io.I32(s.seVolume);
    }
    if (io.Since(108)) {
        io.Text16(s.bgmFileName);
        WalkI32s(io, s.bgmPlayValues, 3);
        io.Text16(s.bgsFileName);
        WalkI32s(io, s.bgsPlayValues, 3);
    }
    // Only these five texts may carry internal text codes.
    io.codedTexts = true;
    if (io.Since(109)) {
        io.Text16(s.panoramaSetting);
        io.Text16(s.fogSetting);
    }
    io.codedTexts = false;
    if (io.Since(109)) io.U8(s.mouseCursorShown);
    if (io.Since(110)) io.U8(s.followersShown);
    io.codedTexts = true;
    if (io.Since(119)) {
        io.Text16(s.spareTexts[0]);
        io.Text16(s.spareTexts[2]);
        io.Text16(s.spareTexts[1]);
    }
    io.codedTexts = false;
    if (io.Since(121)) io.I32(s.characterYShift);
    if (io.Since(122)) io.I32(s.stringInputFontStyle);
    if (io.Since(124)) io.I32(s.routeNoWait);
    if (io.Since(126)) io.I32(s.textObjectValue);
    if (io.Since(128)) io.I32(s.ImageChipMode);
    if (io.Since(129)) {
        io.I32(s.pictureOption);
        io.I32(s.fontThickness);
    }
    if (io.Since(130)) io.I32(s.SubPixelDrawing);
    if (io.Since(131)) io.I32(s.layersLeftOut);
    if (io.Since(132)) {
        io.I32(s.diagonalSpeedPercentX);
        io.I32(s.diagonalSpeedPercentY);
        io.I32(s.cameraOffsetX);
        io.I32(s.cameraOffsetY);
    }
    if (io.Since(134)) io.U8(s.hatSwitchOn);
    if (io.Since(136)) io.U8(s.stickSwitchOn);
    if (io.Since(137)) {
        io.I32(s.rowSortFromRange);
        io.I32(s.filtersOn);
        io.I32(s.mapFilter.hueMode);
        io.I32(s.screenFilter.hueMode);
        WalkFilterTargets(io, s.mapFilter);
        WalkFilterTargets(io, s.screenFilter);
        WalkFilterOrigins(io, s.mapFilter);
        WalkFilterOrigins(io, s.screenFilter);
    }
    if (io.Since(138)) {
        io.I32(s.MapMaskSetting);
        io.I32(s.choiceLayoutX);
        io.I32(s.choiceLayoutY);
        io.I32(s.savedUiLanguage);
        io.Text(s.spareText);
        WalkSavedList(io, s.fontFaceSlots, 4, text32);
    }
    if (io.Since(141)) {
        for (uint8_t& b : s.savedBasicKeyEnable) io.U8(b);
        for (uint8_t& b : s.savedKeyboardKeyEnable) io.U8(b);
        for (uint8_t& b : s.savedBasicKeyEnable2) io.U8(b);
    }
    if (io.Since(142)) io.I32(s.padSelection);
}

}  // namespace system_state_walk
