// Save form of the pictures: one walk of the picture record for measuring, writing and reading,
// and the list around it. A record holds target values only; a change that was running goes on
// from the start values of a fresh record. Reading parses every record before the list changes,
// and loads images only once the whole list was read.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/save_buffer_io.h"
#include "core/tween.h"
#include "screen/game_picture.h"
#include "screen/picture_list.h"
#include "screen/picture_memory.h"

namespace {

// A filter entry: kind, three arguments, time.
constexpr uint32_t kFilterEntryInts = 5;
// What a show accepts: fewer cells than this.
constexpr int64_t kMaxPictureCells = 10000;
// The smallest record of the oldest layout (an empty text).
constexpr int kMinPictureBytes = 85;
constexpr double kSavedDoubleLimit = 2000000000.0;

// Doubles are stored as truncated int32, kept inside the range an int can hold.
template <class Io>
void WalkDouble(Io& io, double& value) {
    int32_t stored = 0;
    if constexpr (!Io::kReading)
        stored = static_cast<int32_t>(std::clamp(value, -kSavedDoubleLimit, kSavedDoubleLimit));
    io.I32(stored);
    if constexpr (Io::kReading) value = stored;
}

template <class Io>
void WalkInts(Io& io, std::initializer_list<int*> values) {
    for (int* value : values) io.I32(*value);
}

template <class Io>
void WalkFilters(Io& io, std::vector<std::vector<int>>& filters) {
    uint32_t count = static_cast<uint32_t>(filters.size());
    io.Count32(count);
    if (!io.Fits(count, 4 + 4 * kFilterEntryInts)) return;
    if constexpr (Io::kReading) filters.assign(count, std::vector<int>());
    for (std::vector<int>& entry : filters) {
        uint32_t ints = static_cast<uint32_t>(entry.size());
        io.Count32(ints);
        // Every entry has its five ints; any other count is damage.
        if (ints != kFilterEntryInts) return io.Refuse();
        if constexpr (Io::kReading) entry.assign(kFilterEntryInts, 0);
        for (int& value : entry) io.I32(value);
    }
}

template <class Io>
void WalkPicture(Io& io, Game_Picture& p) {
    PictureEffects& e = p.effects;
    io.I32(p.number);
    io.U8(p.fadingOut);
    io.U8(p.erased);
    io.I16(p.anchor);
    io.U8(p.stringPicture);
    io.U8(p.sizedPicture);
    // Texts of string pictures may carry internal codes; file names take the same treatment.
    io.codedTexts = true;
    io.Text16(p.stringPicture ? p.text.text : p.fileName);
    io.codedTexts = false;
    WalkDouble(io, p.xTarget);
    WalkDouble(io, p.yTarget);
    WalkInts(io, {&p.columns, &p.rows, &p.patternTarget, &p.opacityTarget, &p.blendKind, &p.remaining, &p.total});
    WalkDouble(io, p.zoomXTarget);
    WalkDouble(io, p.zoomYTarget);
    io.I32(p.angleTarget);
    for (int& v : p.brightTarget) io.I32(v);
    for (int& v : p.brightStart) io.I32(v);
    if (io.Since(105)) {
        WalkTween(io, e.tint);
        WalkTween(io, e.offset, {.targetsFirst = true});
        WalkTween(io, e.point, {.clockAt = 2});
    }
    if (io.Since(107)) io.U8(p.mapFixed);
    if (io.Since(114)) {
        io.U8(p.tileFlag);
        io.U8(p.fourCorner);
        for (double& v : p.cornerXTarget) WalkDouble(io, v);
        for (double& v : p.cornerYTarget) WalkDouble(io, v);
    }
    if (io.Since(115)) WalkInts(io, {&e.pulse2Color, &e.pulse2Period, &e.pulse2Counter, &e.pulse2Mode});
    if (io.Since(116))
        WalkInts(io, {&e.zoomPulseX, &e.zoomPulseY, &e.zoomPulseCounter, &e.zoomPulsePeriod, &e.zoomPulsePause});
    if (io.Since(117)) {
        WalkInts(io, {&e.cellFirst, &e.cellLast, &e.cellCountdown, &e.cellFrames, &e.cellMode, &e.cellOverride});
        WalkInts(io, {&p.shownByEvent, &p.shownByCommon, &p.shownByLine, &p.movedByEvent, &p.movedByCommon,
                      &p.movedByLine});
    }
    if (io.Since(118)) WalkInts(io, {&p.shapeKind, &p.shapeParameter, &p.shapeFill});
    if (io.Since(129)) {
        WalkTween(io, e.orbit, {.totalFirst = true});
        WalkTween(io, e.zoomFactor, {.totalFirst = true});
        WalkTween(io, e.angleOffset, {.totalFirst = true});
        io.I32(p.nearestFilter);
        WalkTween(io, e.opacityOffset, {.totalFirst = true});
    }
    if (io.Since(135)) WalkInts(io, {&p.moviePosition, &p.playing, &p.loop, &p.movieVolume, &p.movieSpeed});
    if (io.Since(137)) {
        WalkFilters(io, p.filters);
        WalkInts(io, {&p.maskFlag, &p.screenshotKind, &p.cutSwitch, &p.cutX, &p.cutWidth, &p.cutY, &p.cutHeight});
    }
}

// A running change of `remaining` frames is drawn over its total: a damaged total of 0 would
// divide by zero.
void KeepTotal(int remaining, int& total) {
    if (remaining > 0 && total < 1) total = 1;
}

// What a show could never have stored is damage of the record.
bool Plausible(const Game_Picture& p) {
    if (p.stringPicture || p.sizedPicture || p.fileName.empty()) return true;
    return p.columns >= 1 && p.rows >= 1 && int64_t{p.columns} * p.rows < kMaxPictureCells;
}

// The record's values once read, before anything is loaded.
void FinishRead(Game_Picture& p, bool moviesStored) {
    PictureEffects& e = p.effects;
    p.remaining = std::max(p.remaining, -1);
    KeepTotal(p.remaining, p.total);
    auto keep = [](auto&... tweens) { (KeepTotal(tweens.remaining, tweens.total), ...); };
    keep(e.tint, e.offset, e.point, e.orbit, e.zoomFactor, e.angleOffset, e.opacityOffset);
    if (moviesStored) p.moviePending = 1;
    p.previousAnchor = p.anchor;
}

// Saves written while a cut picture kept its prefix in the file name: the name loses it, and the
// rectangle it names is taken only where the record holds no cut of its own.
void DropStoredCutPrefix(Game_Picture& p, bool cutStored) {
    if (p.stringPicture || p.sizedPicture) return;
    const int cut[5] = {p.cutSwitch, p.cutX, p.cutWidth, p.cutY, p.cutHeight};
    p.fileName = TakeCutPrefix(p, p.fileName);
    if (cutStored) p.cutSwitch = cut[0], p.cutX = cut[1], p.cutWidth = cut[2], p.cutY = cut[3], p.cutHeight = cut[4];
}

// Reads one record into a fresh picture; false (overrun set) when it is damaged.
bool ReadRecord(Game_Picture& p) {
    SaveReadIo io{g_SaveBuffer};
    if (!io.Ok()) return false;
    WalkPicture(io, p);
    if (io.Ok() && !Plausible(p)) io.Refuse();
    if (!io.Ok()) return false;
    DropStoredCutPrefix(p, io.Since(137));
    FinishRead(p, io.Since(135));
    return true;
}

// Loading the image starts a movie afresh; the movie state read is put back on it at the next
// update instead.
void RestoreImage(Game_Picture& p);

void RestoreShown(Game_Picture& p) {
    const int position = p.moviePosition, playing = p.playing, volume = p.movieVolume, speed = p.movieSpeed;
    RestoreImage(p);
    p.moviePosition = position, p.playing = playing, p.movieVolume = volume, p.movieSpeed = speed;
    p.ReapplyPictureFilters();
}

// Shows a picture read into the running game as it was: its image loaded again.
void RestoreImage(Game_Picture& p) {
    if (p.stringPicture) {
        p.hidden = 0;
        p.text.revealSpeed = g_CoreState.systemState.stringPictureSpeed;
        p.text.Restart();
        int width = 0, height = 0;
        p.text.Measure(width, height);
        p.cellWidth = p.previousCellWidth = width;
        p.cellHeight = p.previousCellHeight = height;
    } else if (!p.fileName.empty() && p.sizedPicture) {
        // Columns and rows of a sized picture are its width and height, kept as read.
        const int width = p.columns, height = p.rows;
        if (p.fileName[0] == '<' || (p.LoadImage(3, 3, p.fileName) && p.imageHandle != 0)) p.hidden = 0;
        p.columns = width, p.rows = height;
    } else if (!p.fileName.empty() && p.LoadImage(p.columns, p.rows, p.fileName) && p.imageHandle != 0) {
        p.hidden = 0;
        p.previousCellWidth = p.imageWidth / std::max(p.columns, 1);
        p.previousCellHeight = p.imageHeight / std::max(p.rows, 1);
    }
}

// The cut rectangle narrows the cells; a picture with nothing to show again (no source, or a
// screen capture, which the save does not hold) is erased at once.
void FinishShown(Game_Picture& p) {
    if (p.cutSwitch != 0) {
        p.cellWidth = p.previousCellWidth = std::min(p.cutWidth, p.cellWidth);
        p.cellHeight = p.previousCellHeight = std::min(p.cutHeight, p.cellHeight);
    }
    if ((!p.stringPicture && p.fileName.empty()) || p.screenshotKind >= 1) p.FinishPictureErase();
}

constexpr size_t kMaxSavedPictures = INT16_MAX;

}  // namespace

bool Game_Picture::WriteSave() {
    SaveWriteIo io{g_SaveBuffer};
    WalkPicture(io, *this);
    g_SaveBuffer.lastWidth = 4;
    return true;
}

bool Game_Picture::ReadSave(bool live) {
    Game_Picture read;
    if (!ReadRecord(read)) return false;
    RemovePictureFilters();
    *this = std::move(read);
    if (live) RestoreShown(*this);
    FinishShown(*this);
    return true;
}

bool Game_PictureList::WriteSave() {
    // The count is 16 bits: pictures beyond what it holds are left out, and that is said.
    const size_t count = std::min(pictures.size(), kMaxSavedPictures);
    if (count < pictures.size() && g_SaveBuffer.measureOnly != 0) {
        ShowErrorBox(false,
                     "Only " + std::to_string(count) + " of " + std::to_string(pictures.size()) +
                         " pictures fit in the save.",
                     "", "");
    }
    g_SaveBuffer.WriteShort(static_cast<int16_t>(count));
    for (size_t i = 0; i < count; ++i) pictures[i].WriteSave();
    return true;
}

bool Game_PictureList::ReadSave(bool live) {
    SaveReadIo io{g_SaveBuffer};
    int16_t count = 0;
    io.I16(count);
    if (!io.Fits(count, kMinPictureBytes)) return false;
    PictureRecords read(static_cast<size_t>(count));
    for (size_t i = 0; i < read.size(); ++i) {
        if (!ReadRecord(read[i])) return false;
        // The list is kept in ascending numbers; a save that is not is damaged.
        if (i > 0 && read[i].number <= read[i - 1].number) {
            io.Refuse();
            return false;
        }
    }
    Clear(live);
    for (Game_Picture& p : read) {
        if (live) RestoreShown(p);
        FinishShown(p);
    }
    std::erase_if(read, [](const Game_Picture& p) { return p.erased != 0; });
    pictures = std::move(read);
    CountPictureMemory();
    return true;
}
