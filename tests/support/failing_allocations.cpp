/*
 * Replaces the global operator new and delete with malloc and free, and throws std::bad_alloc for
 * a request above a settable limit. The limit is one atomic shared by all threads.
 */
#include "tests/support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_limit{0};

void* Allocate(size_t bytes) {
    const size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit != 0 && bytes > limit) throw std::bad_alloc();
    // A request for 0 bytes takes 1, since malloc(0) may return null and operator new must not.
    if (void* p = std::malloc(bytes != 0 ? bytes : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void FailAllocationsAbove(size_t bytes) { g_limit = bytes; }

void* operator new(size_t bytes) { return Allocate(bytes); }
void* operator new[](size_t bytes) { return Allocate(bytes); }
// Turns the exception into the null that nothrow callers test for.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
