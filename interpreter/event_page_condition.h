#pragma once
// The conditions of a map event's pages, read from the variable store.
#include <cstdint>
#include <vector>

#include "data/map_file.h"

// One condition of a page, prepared for one event: its operands are slots of the event's table.
struct PreparedCondition {
    static constexpr uint8_t kAlways = 8;  // stands for a page without conditions
    uint32_t left = 0, right = 0;          // operand slots
    uint32_t written = 0;                  // slot of the right operand as written (the bit test)
    uint8_t op = kAlways;                  // comparison: the operator byte's high nibble
    uint8_t endsPage = 0;
};

// The prepared conditions of every page of one event: self references mapped to the event,
// literals resolved, numbered variables split into set and index, each distinct operand one
// slot. Pages are tested on nearly every frame, so the table is read front to back: the pages
// from the last to the first, each with its conditions up to the first unused one, in order.
class PageConditionTable {
public:
    int32_t eventId = 0;  // the event whose self references are mapped

    void Build(const std::vector<EventPage>& pages, int32_t event);
    size_t PageCount() const { return static_cast<size_t>(pageCount_); }
    // The highest page whose conditions hold; -1 when none does. A numbered variable is read
    // once per call; every other variable at each use, as the store reads it.
    int HighestHoldingPage();

private:
    // A table of literals and numbered variables only has no reads with effects: each distinct
    // condition is tested once, and a page holds when all of its conditions' bits are set.
    bool pure_ = false;
    std::vector<PreparedCondition> distinct_;
    std::vector<uint64_t> pageMasks_;
    int32_t pageCount_ = 0;
    std::vector<PreparedCondition> entries_;
    // Slots: numbered variables first, then literals, then IDs read through the store.
    uint32_t numberedEnd_ = 0, literalEnd_ = 0;
    std::vector<int32_t> slots_;   // set << 17 | index; the literal; the ID
    std::vector<int32_t> values_;  // the numbered variables' values during a call

    uint32_t SlotOf(int32_t id, std::vector<int32_t>& numbered, std::vector<int32_t>& literals,
                    std::vector<int32_t>& store);
    int32_t Read(uint32_t slot, uint64_t& readMask);
    bool Holds(const PreparedCondition& c, uint64_t& readMask);
    int HighestHoldingPurePage();
    void BuildMasks();
};
