#pragma once
// A list that keeps its first N elements inside itself and moves to the heap only when it grows
// past them. Command lists hold hundreds of thousands of commands whose argument and text lists
// are short: one heap block per list made loading a game mostly a matter of allocation. With N 0
// it is a list of two words, for lists that are nearly always empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, uint32_t N>
class InlineList {
public:
    using value_type = T;
    using size_type = size_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    InlineList() = default;
    InlineList(std::initializer_list<T> values) { Append(values.begin(), values.end()); }
    // Lists built as vectors (by tests, our writer, callers that collect values) convert as they are.
    InlineList(const std::vector<T>& values) { Append(values.begin(), values.end()); }
    InlineList(std::vector<T>&& values) { Append(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())); }
    InlineList(size_t count, const T& value) { assign(count, value); }
    InlineList(const InlineList& other) { Append(other.begin(), other.end()); }
    InlineList(InlineList&& other) noexcept { TakeFrom(other); }
    ~InlineList() { Free(); }

    InlineList& operator=(const InlineList& other) {
        if (this != &other) {
            clear();
            Append(other.begin(), other.end());
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept {
        if (this != &other) {
            Free();
            TakeFrom(other);
        }
        return *this;
    }
    InlineList& operator=(std::initializer_list<T> values) {
        clear();
        Append(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    T* data() {
        if constexpr (N == 0) return heap_;
        return Inline() ? Slots() : heap_;
    }
    const T* data() const {
        if constexpr (N == 0) return heap_;
        return Inline() ? Slots() : heap_;
    }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void reserve(size_t count) {
        if (count > capacity_) Grow(count);
    }
    void clear() {
        std::destroy(begin(), end());
        size_ = 0;
    }
    void resize(size_t count) { resize(count, T()); }
    void resize(size_t count, const T& value) {
        if (count < size_) {
            std::destroy(begin() + count, end());
            size_ = static_cast<uint32_t>(count);
            return;
        }
        if (count > capacity_) {
            // The value may live in this list: copied before the elements move.
            const T kept(value);
            reserve(count);
            std::uninitialized_fill(end(), begin() + count, kept);
        } else {
            std::uninitialized_fill(end(), begin() + count, value);
        }
        size_ = static_cast<uint32_t>(count);
    }
    // For lists about to be overwritten whole: new places of a plain type are left as they are.
    void resize_for_overwrite(size_t count) requires std::is_trivial_v<T> {
        reserve(count);
        size_ = static_cast<uint32_t>(count);
    }
    void assign(size_t count, const T& value) {
        const T kept(value);  // the value may live in this list
        clear();
        resize(count, kept);
    }
    template <std::input_iterator It>
    void assign(It first, It last) {
        clear();
        Append(first, last);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            // The value may live in this list: build it before the elements move.
            T made(std::forward<Args>(args)...);
            Grow(NextCapacity(size_ + 1));
            ::new (static_cast<void*>(end())) T(std::move(made));
        } else {
            ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
        }
        return data()[size_++];
    }
    void pop_back() { std::destroy_at(&data()[--size_]); }
    T* insert(const T* at, const T& value) { return insert(at, &value, &value + 1); }
    T* insert(const T* at, std::initializer_list<T> values) { return insert(at, values.begin(), values.end()); }
    template <std::input_iterator It>
    T* insert(const T* at, It first, It last) {
        // Through a copy: simple, and safe when the values come from this list itself.
        const size_t offset = static_cast<size_t>(at - data());
        std::vector<T> merged(std::make_move_iterator(begin()), std::make_move_iterator(begin() + offset));
        merged.insert(merged.end(), first, last);
        merged.insert(merged.end(), std::make_move_iterator(begin() + offset), std::make_move_iterator(end()));
        clear();
        Append(std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
        return data() + offset;
    }
    T* erase(const T* first, const T* last) {
        T* from = data() + (first - data());
        T* to = data() + (last - data());
        T* kept = std::move(to, end(), from);
        std::destroy(kept, end());
        size_ = static_cast<uint32_t>(kept - data());
        return from;
    }
    T* erase(const T* at) { return erase(at, at + 1); }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool Inline() const { return capacity_ == N; }
    T* Slots() { return std::launder(reinterpret_cast<T*>(slots_)); }
    const T* Slots() const { return std::launder(reinterpret_cast<const T*>(slots_)); }
    size_t NextCapacity(size_t needed) const { return std::max<size_t>(needed, size_t{2} * size_); }

    template <std::input_iterator It>
    void Append(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            reserve(size_ + static_cast<size_t>(std::distance(first, last)));
        }
        for (; first != last; ++first) emplace_back(*first);
    }

    // Moves the elements into a heap block of `count` places (more than N).
    void Grow(size_t count) {
        T* block = static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{alignof(T)}));
        std::uninitialized_move(begin(), end(), block);
        std::destroy(begin(), end());
        if (!Inline()) ::operator delete(heap_, std::align_val_t{alignof(T)});
        heap_ = block;
        capacity_ = static_cast<uint32_t>(count);
    }

    void Free() {
        clear();
        if (!Inline()) ::operator delete(heap_, std::align_val_t{alignof(T)});
        heap_ = nullptr;  // no element lives in the places now
        capacity_ = N;
    }

    // Leaves `other` empty and inline.
    void TakeFrom(InlineList& other) {
        if (other.Inline()) {
            std::uninitialized_move(other.begin(), other.end(), Slots());
            size_ = other.size_;
            other.clear();
            return;
        }
        heap_ = other.heap_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.heap_ = nullptr;
        other.size_ = 0;
        other.capacity_ = N;
    }

    // The heap block takes the room of the inline places: capacity N means they are in use.
    // Without places, an empty list's data is null.
    union {
        T* heap_ = nullptr;
        alignas(T) unsigned char slots_[N == 0 ? 1 : N * sizeof(T)];
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};
