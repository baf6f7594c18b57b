/*
 * Turns a property ID into a target character and a field digit, then reads or writes that field
 * on the live player, follower or map event. Numbers and the graphic's file name take separate
 * paths, split by whether the last digit is 9. Every path goes through one lookup that returns a
 * pointer into the world state, or null for a missing character, so each caller tests it first.
 * Position and pixel offset writes go through the character's own movement methods, while height,
 * shadow and direction are stored directly.
 */
#include "world/character_properties.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

Game_Character* PropertyCharacter(PropertyTarget target) {
    if (target.mapEvent) return g_WorldState.currentMap.FindEvent(target.number);
    if (target.number == 0) return &g_WorldState.player;
    // Follower numbers start at 1: with three followers, 3 picks index 2, while 4 and negative
    // numbers fall through to null.
    if (target.number >= 1 && static_cast<size_t>(target.number) <= g_WorldState.player.followers.size()) {
        return &g_WorldState.player.followers[static_cast<size_t>(target.number - 1)];
    }
    return nullptr;
}

int32_t ReadField(const Game_Character& c, int field) {
    switch (field) {
        // x and y count half cells, so fields 0 and 1 drop the odd half: x = 7 reads 3 here and 7
        // through field 2.
        case 0: return c.x / 2;
        case 1: return c.y / 2;
        case 2: return c.x;
        case 3: return c.y;
        case 4: return c.height;
        case 5: return c.shadowIndex.empty() ? 0 : c.shadowIndex[0];
        case 6: return c.direction;
        case 7: return c.pixelOffsetX;
        case 8: return c.pixelOffsetY;
        default: return 0;
    }
}

// The hero's and the followers' shadow numbers are kept in the state record too.
void WriteShadow(Game_Character& c, PropertyTarget target, int32_t value) {
    if (target.mapEvent) c.Refresh(1);
    // The character keeps only the low byte, so 300 is stored as 44, while the state record below
    // receives the value without that mask.
    c.shadowIndex.at(0) = static_cast<uint8_t>(value & 0xFF);
    if (target.mapEvent) return;
    if (target.number == 0) g_CoreState.systemState.heroShadowIndex = static_cast<int16_t>(value);
    if (target.number >= 1 &&
        static_cast<size_t>(target.number) <= g_CoreState.systemState.followerShadowIndices.size()) {
        g_CoreState.systemState.followerShadowIndices[static_cast<size_t>(target.number - 1)] = value;
    }
}

}  // namespace

int32_t ReadPropertyNumber(int32_t id) {
    const PropertyTarget target = PropertyTargetOf(id);
    const Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return target.mapEvent ? 0 : -1;
    const int field = id % 10;
    return field == 9 ? 0 : ReadField(*c, field);
}

void WritePropertyNumber(int32_t id, int32_t value) {
    const int field = id % 10;
    const PropertyTarget target = PropertyTargetOf(id);
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr || field == 9) return;
    // Whole cells become half cells, so 7 is stored as 14. The 64-bit product keeps 2,000,000,000
    // from overflowing; it is clamped to INT32_MAX instead.
    const int32_t doubled = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * 2, INT32_MIN, INT32_MAX));
    // MoveByPixels takes a distance, not a target, so a wanted offset of 10 with 4 in place
    // becomes a move of 6.
    auto offsetMove = [](int32_t wanted, int32_t now) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{wanted} - now, INT32_MIN, INT32_MAX));
    };
    switch (field) {
        // The cell changes; the drawn position glides there as after a step.
        case 0: c->SetCell(doubled, c->y); break;
        case 1: c->SetCell(c->x, doubled); break;
        case 2: c->SetCell(value, c->y); break;
        case 3: c->SetCell(c->x, value); break;
        case 4: c->height = value; break;
        case 5: WriteShadow(*c, target, value); break;
        case 6:
            // The refresh must come before eightDirChip is read, so that the direction is folded
            // by the chip state it leaves behind.
            if (target.mapEvent) c->Refresh(1);
            c->direction =
                static_cast<int16_t>(NormalisePropertyDirection(value, target.mapEvent, c->eightDirChip != 0));
            break;
        case 7: c->MoveByPixels(offsetMove(value, c->pixelOffsetX), 0); break;
        case 8: c->MoveByPixels(0, offsetMove(value, c->pixelOffsetY)); break;
        default: break;
    }
}

bool ReadPropertyText(int32_t id, std::string& fileName) {
    return id % 10 == 9 && ReadCharacterGraphic(PropertyTargetOf(id), fileName);
}

void WritePropertyText(int32_t id, const std::string& fileName) {
    if (id % 10 == 9 && WriteCharacterGraphic(PropertyTargetOf(id), fileName))
        g_CoreState.runtime.eventGraphicsReload = 1;
}

bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName) {
    const Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    fileName = c->graphicName;
    return true;
}

bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName) {
    Game_Character* c = PropertyCharacter(target);
    if (c == nullptr) return false;
    if (target.mapEvent) c->Refresh(1);
    c->SetGraphic(fileName);
    return true;
}

// Even directions pass unchanged. With an eight-direction chip only 5 changes, to 2. Otherwise a
// map event turns every odd value into 2, while the party splits them: 3 gives 2, 7 gives 8, and
// 12 is clamped to 9 and gives 8.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip) {
    int direction = std::clamp(value, 1, 9);
    if (direction % 2 == 0) return direction;
    if (hasEightDirectionChip) return direction == 5 ? 2 : direction;
    if (mapEvent) return 2;
    return direction < 7 ? 2 : 8;
}
