// Save form of the characters: one walk of the character record for measuring, writing and
// reading, and the party record around it. Readers read into a copy and change the live
// characters only when the whole record was read.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/process_settings.h"
#include "core/save_buffer_io.h"
#include "world/game_character.h"
#include "world/game_player.h"

namespace {

constexpr size_t kMaxOverlays = 5;
// The smallest stored 16-bit text: its length and the zero.
constexpr int kMinText16Bytes = 3;

// A 16-bit route index in the record; routes may be longer than 32,767 moves, so the stored
// value is taken back unsigned.
template <class Io>
void WalkRouteIndex(Io& io, int32_t& index) {
    int16_t stored = static_cast<int16_t>(index);
    io.I16(stored);
    if constexpr (Io::kReading) index = static_cast<uint16_t>(stored);
}

template <class Io>
void WalkRoute(Io& io, RouteRecord& route) {
    if (!io.Ok()) return;
    if (!WalkRouteRecord(io, route)) io.Refuse();
}

template <class Io>
void WalkInts(Io& io, std::vector<int32_t>& list) {
    int32_t count = static_cast<int32_t>(list.size());
    io.I32(count);
    if (!io.Fits(count, 4)) return;
    if constexpr (Io::kReading) list.assign(static_cast<size_t>(count), 0);
    for (int32_t& value : list) io.I32(value);
}

// Overlay names behind a uint16 count.
template <class Io>
void WalkOverlays(Io& io, std::vector<std::string>& names) {
    int16_t stored = static_cast<int16_t>(std::min<size_t>(names.size(), UINT16_MAX));
    io.I16(stored);
    const uint16_t count = static_cast<uint16_t>(stored);
    if (!io.Fits(count, kMinText16Bytes)) return;
    if constexpr (Io::kReading) names.assign(count, std::string());
    for (uint16_t i = 0; i < count; ++i) io.Text16(names[i]);
}

bool DrawnPlaceFits(int32_t cell, int32_t pixelOffset) {
    const int64_t atRest = int64_t{cell} * g_TileSize * 2;
    const int64_t drawn = atRest + int64_t{4} * pixelOffset;
    return atRest >= INT32_MIN && atRest <= INT32_MAX && drawn >= INT32_MIN && drawn <= INT32_MAX;
}

// The character record. Reading puts the graphic name and the overlay names into the fields,
// converted to UTF-8 when the save holds the game's code page (as every text of it is);
// `ApplyReadGraphics` then applies them as the graphic setters do.
template <class Io>
void WalkCharacter(Io& io, Game_Character& c) {
    io.I32(c.id);
    io.I32(c.x);
    io.I32(c.y);
    io.I32(c.height);
    io.U8(c.erased);
    io.I32(c.tileGraphic);
    io.Text16(c.graphicName);
    io.I16(c.opacity);
    io.I16(c.blendMode);
    io.I16(c.direction);
    io.I16(c.pattern);
    io.U8(c.routeActive);
    io.U8(c.through);
    WalkRoute(io, c.route);
    WalkRoute(io, c.savedRoute);
    io.I16(c.moveType);
    io.I16(c.speed);
    io.I16(c.moveFrequency);
    io.I16(c.animSpeed);
    WalkRouteIndex(io, c.routeIndex);
    WalkRouteIndex(io, c.savedRouteIndex);
    io.U8(c.directionFixed);
    io.U8(c.drawOnTop);
    io.U8(c.facedPlayer);
    WalkInts(io, c.extraInts);
    if (io.Since(112)) {
        io.U8(c.walkAnimation);
        io.U8(c.stepAnimation);
    }
    if (io.Since(115)) {
        io.I32(c.blinkColor);
        io.I32(c.blinkPeriod);
        io.I32(c.blinkPhase);
        io.I32(c.blinkMode);
    }
    if (io.Since(120)) io.I32(c.stepSize);
    if (io.Since(133)) {
        io.I32(c.opacityTarget);
        io.I32(c.opacityFrames);
        io.I32(c.opacityRemaining);
    }
    if (io.Since(138)) {
        WalkOverlays(io, c.overlayGraphics);
        io.I32(c.forcedCell);
        io.U8(c.useMask);
        io.I32(c.pixelOffsetX);
        io.I32(c.pixelOffsetY);
    }
    // A place that cannot be drawn in quarter pixels is a damaged record, not a character.
    if constexpr (Io::kReading) {
        if (!DrawnPlaceFits(c.x, c.pixelOffsetX) || !DrawnPlaceFits(c.y, c.pixelOffsetY)) io.Refuse();
    }
    if (io.Since(139)) io.I32(c.animMode);
    if (io.Since(140)) {
        io.I16(c.basePattern);
        io.I16(c.pageDirection);
    }
}

// What reading does beyond the fields: the stored names go through the graphic setters (an
// erased map event keeps its graphics), and the drawn position is put at rest on the cell.
void ApplyReadGraphics(Game_Character& read, const Game_Character& before, bool overlaysStored) {
    std::string name = std::move(read.graphicName);
    read.graphicName = before.graphicName;
    read.chipKind = before.chipKind;
    read.SetGraphic(name);
    read.realX = read.x * g_TileSize * 2;
    read.realY = read.y * g_TileSize * 2;
    if (!overlaysStored) return;
    std::vector<std::string> names = std::move(read.overlayGraphics);
    read.overlayGraphics = before.overlayGraphics;
    const bool blocked = read.erased && !read.isPlayer && !read.isFollower;
    if (!blocked) {
        read.overlayGraphics.clear();
        for (size_t i = 0; i < names.size(); ++i)
            read.SetOverlayGraphic(names[i], static_cast<int>(std::min(i + 1, kMaxOverlays)));
    }
    read.realX += 4 * read.pixelOffsetX;
    read.realY += 4 * read.pixelOffsetY;
}

template <class Io>
void WalkParty(Io& io, Game_Player& p) {
    WalkCharacter(io, p);
    int32_t count = kFollowerCount;
    io.I32(count);
    // The party always has its fixed number of followers; any other count is a damaged record.
    if (count != kFollowerCount) return io.Refuse();
    if constexpr (Io::kReading) p.followers.resize(kFollowerCount);
    for (size_t i = 0; i < static_cast<size_t>(kFollowerCount); ++i) {
        Game_Character absent;
        WalkCharacter(io, i < p.followers.size() ? p.followers[i] : absent);
    }
    io.U8(p.formationMove);
    io.U8(p.stepped);
    WalkInts(io, p.moveHistory);
    if (!io.Since(138)) return;
    int32_t pairs = static_cast<int32_t>(std::min(p.pixelHistoryX.size(), p.pixelHistoryY.size()));
    io.I32(pairs);
    if (!io.Fits(pairs, 8)) return;
    if constexpr (Io::kReading) {
        p.pixelHistoryX.assign(static_cast<size_t>(pairs), 0);
        p.pixelHistoryY.assign(static_cast<size_t>(pairs), 0);
    }
    for (int32_t i = 0; i < pairs; ++i) {
        io.I32(p.pixelHistoryX[static_cast<size_t>(i)]);
        io.I32(p.pixelHistoryY[static_cast<size_t>(i)]);
    }
}

}  // namespace

bool Game_Character::WriteSave() {
    SaveWriteIo io{g_SaveBuffer};
    WalkCharacter(io, *this);
    return true;
}

bool Game_Character::ReadSave() {
    Game_Character read(*this);
    SaveReadIo io{g_SaveBuffer};
    if (!io.Ok()) return false;
    WalkCharacter(io, read);
    if (!io.Ok()) return false;
    ApplyReadGraphics(read, *this, io.Since(138));
    // Only the character part: a map event keeps its pages and interpreters.
    static_cast<Game_Character&>(*this) = std::move(read);
    return true;
}

bool Game_Player::WriteSave() {
    SaveWriteIo io{g_SaveBuffer};
    WalkParty(io, *this);
    return true;
}

bool Game_Player::ReadSave() {
    Game_Player read(*this);
    SaveReadIo io{g_SaveBuffer};
    if (!io.Ok()) return false;
    WalkParty(io, read);
    if (!io.Ok()) return false;
    const bool overlaysStored = io.Since(138);
    ApplyReadGraphics(read, *this, overlaysStored);
    for (size_t i = 0; i < read.followers.size(); ++i) {
        const Game_Character& before = i < followers.size() ? followers[i] : Game_Character();
        ApplyReadGraphics(read.followers[i], before, overlaysStored);
    }
    // The followers are assigned in place, since the scene's sprites point at them; their
    // storage then moves back with the rest of the record.
    if (followers.size() == read.followers.size()) {
        for (size_t i = 0; i < followers.size(); ++i) followers[i] = std::move(read.followers[i]);
        read.followers = std::move(followers);
    }
    *this = std::move(read);
    return true;
}
