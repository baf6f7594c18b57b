#pragma once
// Out of memory on demand: a test program that uses this replaces the global operator new, so
// that while a limit is set every allocation of more bytes throws std::bad_alloc, on every thread,
// as a machine short of memory would. (Under the sanitizers a real shortage ends the process
// instead of throwing.)
#include <cstddef>

// 0 lifts the limit.
void FailAllocationsAbove(size_t bytes);

// Sets the limit for its lifetime.
class FailingAllocations {
public:
    explicit FailingAllocations(size_t bytes) { FailAllocationsAbove(bytes); }
    ~FailingAllocations() { FailAllocationsAbove(0); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
