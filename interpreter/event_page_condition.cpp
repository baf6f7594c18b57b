/*
 * Picks the highest page of a map event whose conditions all hold. Build turns the pages'
 * conditions into one flat list of entries whose operands are slot numbers; it must run before the
 * first test and again when the pages or the event change. HighestHoldingPage then either tests
 * every distinct condition once and matches bit masks, or walks the entries and reads operands one
 * at a time where the order of reads matters. Both ways share the slot tables and give -1 when no
 * page holds.
 */
#include "interpreter/event_page_condition.h"

#include <algorithm>

#include "core/compare_operator.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/variable_id.h"

namespace {

// A self-variable or event-property reference in the given range names the live event's own.
int32_t ForEvent(int32_t id, int32_t selfFirst, int32_t eventId) {
    // A huge event ID from a damaged file wraps instead of overflowing.
    const auto own = [&](int32_t base) {
        // The last digit picks the variable and the event its block of ten: for event 7, 1100003
        // becomes kSelfVariableBase + 73.
        return static_cast<int32_t>(static_cast<uint32_t>(base + 10 * int64_t{eventId} + id % 10));
    };
    if (id >= selfFirst && id <= 1199999) return own(kSelfVariableBase);
    if (id >= 9190000 && id <= 9199999) return own(kEventPropertyBase);
    return id;
}

// Slot numbers are given per class first and shifted into one range once all are known.
constexpr uint32_t kLiteralClass = 1u << 30;
// The class sits in the top two bits, 0 for numbered variables, and is stripped once each range's
// start is known.
constexpr uint32_t kStoreClass = 2u << 30;

// Gives the index of `value`, appending it when it is new, so that equal operands share one slot.
uint32_t Find(std::vector<int32_t>& list, int32_t value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) return static_cast<uint32_t>(found - list.begin());
    list.push_back(value);
    return static_cast<uint32_t>(list.size() - 1);
}

}  // namespace

// An ID below kSelfVariableBase is its own value, negative ones included. A numbered variable's
// index is at most 99999 and so fits below bit 17: set 2, index 5 is stored as 2 << 17 | 5 =
// 262149.
uint32_t PageConditionTable::SlotOf(int32_t id, std::vector<int32_t>& numbered, std::vector<int32_t>& literals,
                                    std::vector<int32_t>& store) {
    if (id < kSelfVariableBase) return kLiteralClass | Find(literals, id);
    // The set and index as the store's read finds them.
    if (id >= kNumberedBase && id < kStringBase)
        return Find(numbered, (id - kNumberedBase) / 100000 << 17 | id % 100000);
    // Every use of any other ID is its own read: random draws and the like differ at each.
    store.push_back(id);
    return kStoreClass | static_cast<uint32_t>(store.size() - 1);
}

void PageConditionTable::Build(const std::vector<EventPage>& pages, int32_t event) {
    eventId = event;
    pageCount_ = static_cast<int32_t>(pages.size());
    entries_.clear();
    std::vector<int32_t> numbered, literals, store;
    for (size_t p = pages.size(); p-- > 0;) {
        const EventPage& page = pages[p];
        const size_t first = entries_.size();
        for (size_t i = 0; i < page.conditionOperators.size(); ++i) {
            const uint8_t op = page.conditionOperators[i];
            if ((op & 1) == 0) break;
            PreparedCondition c;
            c.op = static_cast<uint8_t>(op >> 4);
            c.left = SlotOf(ForEvent(page.conditionLeft[i], kSelfVariableBase, event), numbered, literals, store);
            c.right = SlotOf(ForEvent(page.conditionRight[i], 1100000, event), numbered, literals, store);
            // Taken from before ForEvent and kept as a literal, so that the comparison's last
            // argument is the number in the page itself, even where the right operand is a
            // variable.
            c.written = kLiteralClass | Find(literals, page.conditionRight[i]);
            entries_.push_back(c);
        }
        // A page without conditions still needs an entry to carry endsPage; otherwise the mark
        // would fall on the page handled before it, or on an empty list, and the page countdown
        // would slip.
        if (entries_.size() == first) entries_.emplace_back();
        entries_.back().endsPage = 1;
    }
    // Ranges can be placed only once every operand is counted. With 3 numbered variables and 2
    // literals, literal 1 lands in slot 4 and store read 0 in slot 5.
    numberedEnd_ = static_cast<uint32_t>(numbered.size());
    literalEnd_ = numberedEnd_ + static_cast<uint32_t>(literals.size());
    const auto place = [&](uint32_t slot) {
        const uint32_t index = slot & ~(3u << 30);
        if ((slot & (3u << 30)) == kLiteralClass) return numberedEnd_ + index;
        if ((slot & (3u << 30)) == kStoreClass) return literalEnd_ + index;
        return index;
    };
    for (PreparedCondition& c : entries_) {
        c.left = place(c.left);
        c.right = place(c.right);
        c.written = place(c.written);
    }
    slots_ = std::move(numbered);
    slots_.insert(slots_.end(), literals.begin(), literals.end());
    slots_.insert(slots_.end(), store.begin(), store.end());
    // Literals get their value here for good, so the pure path can take any operand from values_;
    // a numbered slot holds its set and index until a call overwrites it.
    values_ = slots_;
    // Comes last, since it compares placed slots and needs literalEnd_ and the full slot list.
    BuildMasks();
}

// Gives each distinct condition a bit and each page the mask of the bits it needs: conditions 0
// and 2 make mask 5. A page without conditions keeps mask 0 and so holds. One store read, or a
// 65th distinct condition, clears pure_ and leaves the masks unused.
void PageConditionTable::BuildMasks() {
    distinct_.clear();
    pageMasks_.assign(static_cast<size_t>(pageCount_), 0);
    pure_ = literalEnd_ == slots_.size();
    int page = pageCount_ - 1;
    for (const PreparedCondition& c : entries_) {
        if (!pure_) return;
        if (c.op != PreparedCondition::kAlways) {
            const auto same = [&](const PreparedCondition& d) {
                return d.op == c.op && d.left == c.left && d.right == c.right && d.written == c.written;
            };
            const size_t k =
                static_cast<size_t>(std::find_if(distinct_.begin(), distinct_.end(), same) - distinct_.begin());
            if (k == distinct_.size()) distinct_.push_back(c);
            pure_ = k < 64;
            if (pure_) pageMasks_[static_cast<size_t>(page)] |= uint64_t{1} << k;
        }
        if (c.endsPage) --page;
    }
}

int32_t PageConditionTable::Read(uint32_t slot, uint64_t& readMask) {
    if (slot >= numberedEnd_) {
        if (slot < literalEnd_) return slots_[slot];
        return g_InterpreterState.variables.GetNumber(slots_[slot]);
    }
    // A numbered read has no effect but the one below, so a second read of it gives the first.
    const uint64_t bit = slot < 64 ? uint64_t{1} << slot : 0;
    // Slots from 64 on have no bit in the mask and are read afresh at each use.
    if ((readMask & bit) != 0) return values_[slot];
    readMask |= bit;
    g_InterpreterState.variables.mapIdOverride = -1;  // as the store's read leaves it
    const std::vector<std::vector<int32_t>>& sets = g_InterpreterState.variables.numberedSets;
    const size_t set = static_cast<size_t>(slots_[slot] >> 17);
    const size_t index = static_cast<size_t>(slots_[slot] & 0x1FFFF);
    // A set or index the store does not have reads as 0.
    return values_[slot] = set < sets.size() && index < sets[set].size() ? sets[set][index] : 0;
}

bool PageConditionTable::Holds(const PreparedCondition& c, uint64_t& readMask) {
    // Must come before the reads: such an entry names no operands, and the slot table may be
    // empty.
    if (c.op == PreparedCondition::kAlways) return true;
    const int32_t l = Read(c.left, readMask);
    const int32_t r = Read(c.right, readMask);
    return CompareByOperator(c.op, l, r, slots_[c.written]);
}

// Needs pure_: only then does values_ hold every operand after the first loop, and k stay below 64
// for the shift.
int PageConditionTable::HighestHoldingPurePage() {
    const std::vector<std::vector<int32_t>>& sets = g_InterpreterState.variables.numberedSets;
    for (uint32_t i = 0; i < numberedEnd_; ++i) {
        const size_t set = static_cast<size_t>(slots_[i] >> 17);
        const size_t index = static_cast<size_t>(slots_[i] & 0x1FFFF);
        values_[i] = set < sets.size() && index < sets[set].size() ? sets[set][index] : 0;
    }
    uint64_t holds = 0;
    for (size_t k = 0; k < distinct_.size(); ++k) {
        const PreparedCondition& c = distinct_[k];
        holds |= uint64_t{CompareByOperator(c.op, values_[c.left], values_[c.right], values_[c.written])} << k;
    }
    for (size_t page = pageMasks_.size(); page-- > 0;) {
        // Any needed bit that is unset fails the page: mask 5 with holds 1 leaves 4, so the next
        // lower page is tried.
        if ((pageMasks_[page] & ~holds) == 0) return static_cast<int>(page);
    }
    return -1;
}

int PageConditionTable::HighestHoldingPage() {
    // With a map override pending, the first read spends it: the reads keep their order then.
    if (pure_ && g_InterpreterState.variables.mapIdOverride < 0) return HighestHoldingPurePage();
    uint64_t readMask = 0;
    int page = pageCount_ - 1;
    const PreparedCondition* c = entries_.data();
    const PreparedCondition* const end = c + entries_.size();
    while (c != end) {
        if (Holds(*c, readMask)) {
            // Each earlier entry of this page held, or the walk would have left the page.
            if (c->endsPage) return page;
            ++c;
            continue;
        }
        // The rest of this page's conditions are not read.
        while (!c->endsPage) ++c;
        // Steps from the failed page's last entry to the first entry of the next lower page.
        ++c;
        --page;
    }
    return -1;
}
