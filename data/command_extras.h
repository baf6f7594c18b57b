#pragma once
// What an event command nearly never has: the move-route command's route, and the jump targets
// and operand pointers the precompiler adds. A load writes every command it reads, so these take
// one pointer, null while the command has none of them; else one heap block holds all it has,
// the two lists inside it: a precompiled run reaches either through that one pointer.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

struct RouteRecord;

class CommandExtras {
public:
    CommandExtras() = default;
    CommandExtras(const CommandExtras& other) : block_(other.block_ ? Copy(*other.block_) : nullptr) {}
    CommandExtras(CommandExtras&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    CommandExtras& operator=(const CommandExtras& other) {
        if (this != &other) *this = CommandExtras(other);
        return *this;
    }
    CommandExtras& operator=(CommandExtras&& other) noexcept {
        if (this != &other) {
            if (block_) Free(block_);
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    ~CommandExtras() {
        if (block_) Free(block_);
    }

    // Null when the command has no route.
    RouteRecord* Route() { return block_ && block_->routeAt ? RouteIn(*block_) : nullptr; }
    const RouteRecord* Route() const { return const_cast<CommandExtras*>(this)->Route(); }
    void SetRoute(RouteRecord route);

    // Targets stay editable in place: the precompiler relinks a loop's continue.
    std::span<int32_t> JumpTargets() {
        if (!block_) return {};
        return {JumpsIn(*block_), block_->jumpCount};
    }
    std::span<const int32_t> JumpTargets() const { return const_cast<CommandExtras*>(this)->JumpTargets(); }
    void SetJumpTargets(std::span<const int32_t> jumps);
    void SetJumpTargets(std::initializer_list<int32_t> jumps) { SetJumpTargets({jumps.begin(), jumps.size()}); }

    std::span<int32_t* const> OperandPointers() const {
        if (!block_) return {};
        return {PointersIn(*block_), block_->pointerCount};
    }
    void SetOperandPointers(std::span<int32_t* const> pointers);
    void SetOperandPointers(std::initializer_list<int32_t*> pointers) {
        SetOperandPointers({pointers.begin(), pointers.size()});
    }

    // Drops the jump targets and the operand pointers; the route stays.
    void ClearPrecompiled() { Replace(Route(), {}, {}); }

    bool operator==(const CommandExtras& other) const;

private:
    // The operand pointers follow the header, then the jump targets, then the route if any.
    struct alignas(alignof(int32_t*)) Header {
        uint32_t pointerCount;
        uint32_t jumpCount;
        uint32_t routeAt;  // the route's offset in the block; 0 when there is none
    };

    static int32_t** PointersIn(Header& block) { return reinterpret_cast<int32_t**>(&block + 1); }
    static int32_t* JumpsIn(Header& block) {
        return reinterpret_cast<int32_t*>(PointersIn(block) + block.pointerCount);
    }
    static RouteRecord* RouteIn(Header& block);

    // A block of these parts, or null when all are empty. The route is moved from.
    static Header* Make(RouteRecord* route, std::span<int32_t* const> pointers, std::span<const int32_t> jumps);
    static Header* Copy(Header& block);
    static void Free(Header* block);
    // Puts the block of these parts in place of the one held (the parts may live in it).
    void Replace(RouteRecord* route, std::span<int32_t* const> pointers, std::span<const int32_t> jumps);

    Header* block_ = nullptr;
};
