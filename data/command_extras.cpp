/*
 * Keeps an optional route, a list of operand pointers and a list of jump targets in one heap
 * block: header, pointers, jumps, then the route at an aligned offset. Each setter builds a whole
 * new block from the new part and the two existing ones, then swaps it in.
 */
#include "data/command_extras.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "data/event_command.h"

// The block comes from plain operator new, which guarantees no more than this alignment.
static_assert(alignof(RouteRecord) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

RouteRecord* CommandExtras::RouteIn(Header& block) {
    return std::launder(reinterpret_cast<RouteRecord*>(reinterpret_cast<unsigned char*>(&block) + block.routeAt));
}

CommandExtras::Header* CommandExtras::Make(RouteRecord* route, std::span<int32_t* const> pointers,
                                           std::span<const int32_t> jumps) {
    // With nothing to hold there is no block at all.
    if (route == nullptr && pointers.empty() && jumps.empty()) return nullptr;
    size_t bytes = sizeof(Header) + pointers.size_bytes() + jumps.size_bytes();
    size_t routeAt = 0;
    if (route) {
        // Rounds up to the route's alignment: 36 bytes with alignment 8 give 40. A routeAt of 0
        // means no route.
        routeAt = (bytes + alignof(RouteRecord) - 1) / alignof(RouteRecord) * alignof(RouteRecord);
        bytes = routeAt + sizeof(RouteRecord);
    }
    auto* block = ::new (::operator new(bytes))
        Header{static_cast<uint32_t>(pointers.size()), static_cast<uint32_t>(jumps.size()),
               static_cast<uint32_t>(routeAt)};
    std::uninitialized_copy(pointers.begin(), pointers.end(), PointersIn(*block));
    std::uninitialized_copy(jumps.begin(), jumps.end(), JumpsIn(*block));
    if (route) ::new (reinterpret_cast<unsigned char*>(block) + routeAt) RouteRecord(std::move(*route));
    return block;
}

CommandExtras::Header* CommandExtras::Copy(Header& block) {
    std::optional<RouteRecord> route;
    // Make moves from the route it is given, so a copy is passed to leave the source block intact.
    if (block.routeAt) route = *RouteIn(block);
    return Make(route ? &*route : nullptr, {PointersIn(block), block.pointerCount}, {JumpsIn(block), block.jumpCount});
}

void CommandExtras::Free(Header* block) {
    if (block->routeAt) std::destroy_at(RouteIn(*block));
    ::operator delete(block);
}

void CommandExtras::Replace(RouteRecord* route, std::span<int32_t* const> pointers, std::span<const int32_t> jumps) {
    // Build before freeing, because the arguments may point into the old block.
    Header* made = Make(route, pointers, jumps);
    if (block_) Free(block_);
    block_ = made;
}

void CommandExtras::SetRoute(RouteRecord route) { Replace(&route, OperandPointers(), JumpTargets()); }

void CommandExtras::SetJumpTargets(std::span<const int32_t> jumps) { Replace(Route(), OperandPointers(), jumps); }

void CommandExtras::SetOperandPointers(std::span<int32_t* const> pointers) {
    Replace(Route(), pointers, JumpTargets());
}

bool CommandExtras::operator==(const CommandExtras& other) const {
    const RouteRecord* route = Route();
    const RouteRecord* otherRoute = other.Route();
    if ((route == nullptr) != (otherRoute == nullptr) || (route && !(*route == *otherRoute))) return false;
    // Operand pointers are compared by address, not by the values they point to.
    return std::ranges::equal(JumpTargets(), other.JumpTargets()) &&
           std::ranges::equal(OperandPointers(), other.OperandPointers());
}
