#pragma once
// A list that keeps its first N elements inside itself and moves to the heap only when it grows
// past them. Command lists hold hundreds of thousands of commands whose argument lists
// are short: one heap block per list made loading a game mostly a matter of allocation. With N 0
// it is one pointer, its count kept in the heap block: for lists that are nearly always empty.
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

namespace inline_list_detail {

// The places of a list: N inside it, or a heap block once it grows past them.
template <class T, uint32_t N>
class Storage {
protected:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() = default;

    T* Data() { return Inline() ? Slots() : heap_; }
    const T* Data() const { return Inline() ? Slots() : heap_; }
    uint32_t Size() const { return size_; }
    uint32_t Capacity() const { return capacity_; }
    void SetSize(uint32_t size) { size_ = size; }

    // Moves the elements into a heap block of `count` places (more than N).
    void Grow(size_t count) {
        T* block = static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{alignof(T)}));
        std::uninitialized_move(Data(), Data() + size_, block);
        std::destroy(Data(), Data() + size_);
        if (!Inline()) ::operator delete (heap_, std::align_val_t{alignof(T)});
        heap_ = block;
        capacity_ = static_cast<uint32_t>(count);
    }

    // Destroys the elements and gives the heap block back.
    void Free() {
        std::destroy(Data(), Data() + size_);
        size_ = 0;
        if (!Inline()) ::operator delete (heap_, std::align_val_t{alignof(T)});
        capacity_ = N;
    }

    // Takes over `other`'s elements (this one being empty and inline); leaves `other` empty and inline.
    void TakeFrom(Storage& other) {
        if (other.Inline()) {
            std::uninitialized_move(other.Data(), other.Data() + other.size_, Slots());
            size_ = other.size_;
            std::destroy(other.Data(), other.Data() + other.size_);
            other.size_ = 0;
            return;
        }
        heap_ = other.heap_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = N;
    }

private:
    bool Inline() const { return capacity_ == N; }
    T* Slots() { return std::launder(reinterpret_cast<T*>(slots_)); }
    const T* Slots() const { return std::launder(reinterpret_cast<const T*>(slots_)); }

    // The heap block takes the room of the inline places: capacity N means they are in use.
    union {
        T* heap_ = nullptr;
        alignas(T) unsigned char slots_[N * sizeof(T)];
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};

// Without places: one pointer, null while the list has never held anything; the heap block
// starts with the count and the capacity.
template <class T>
class Storage<T, 0> {
protected:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() = default;

    T* Data() { return block_ ? std::launder(reinterpret_cast<T*>(Bytes() + kHeaderBytes)) : nullptr; }
    const T* Data() const { return const_cast<Storage*>(this)->Data(); }
    uint32_t Size() const { return block_ ? block_->size : 0; }
    uint32_t Capacity() const { return block_ ? block_->capacity : 0; }
    void SetSize(uint32_t size) {
        if (block_) block_->size = size;  // without a block the size can only be 0
    }

    void Grow(size_t count) {
        auto* block = static_cast<Header*>(::operator new (kHeaderBytes + count * sizeof(T), std::align_val_t{kAlign}));
        block->size = Size();
        block->capacity = static_cast<uint32_t>(count);
        T* places = std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + kHeaderBytes));
        std::uninitialized_move(Data(), Data() + Size(), places);
        Release();
        block_ = block;
    }

    void Free() { Release(); }

    void TakeFrom(Storage& other) {
        block_ = other.block_;
        other.block_ = nullptr;
    }

private:
    struct Header {
        uint32_t size;
        uint32_t capacity;
    };
    static constexpr size_t kAlign = std::max(alignof(T), alignof(Header));
    static constexpr size_t kHeaderBytes = (sizeof(Header) + kAlign - 1) / kAlign * kAlign;

    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(block_); }
    void Release() {
        if (!block_) return;
        std::destroy(Data(), Data() + Size());
        ::operator delete (block_, std::align_val_t{kAlign});
        block_ = nullptr;
    }

    Header* block_ = nullptr;
};

}  // namespace inline_list_detail

template <class T, uint32_t N>
class InlineList : private inline_list_detail::Storage<T, N> {
    using Storage = inline_list_detail::Storage<T, N>;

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
    InlineList(std::vector<T>&& values) {
        Append(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }
    InlineList(size_t count, const T& value) { assign(count, value); }
    InlineList(const InlineList& other) : Storage() { Append(other.begin(), other.end()); }
    InlineList(InlineList&& other) noexcept : Storage() { this->TakeFrom(other); }
    ~InlineList() { this->Free(); }

    InlineList& operator=(const InlineList& other) {
        if (this != &other) {
            clear();
            Append(other.begin(), other.end());
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept {
        if (this != &other) {
            this->Free();
            this->TakeFrom(other);
        }
        return *this;
    }
    InlineList& operator=(std::initializer_list<T> values) {
        clear();
        Append(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return this->Size(); }
    bool empty() const { return this->Size() == 0; }
    size_t capacity() const { return this->Capacity(); }
    T* data() { return this->Data(); }
    const T* data() const { return this->Data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    void reserve(size_t count) {
        if (count > capacity()) this->Grow(count);
    }
    void clear() {
        std::destroy(begin(), end());
        this->SetSize(0);
    }
    void resize(size_t count) { resize(count, T()); }
    void resize(size_t count, const T& value) {
        if (count < size()) {
            std::destroy(begin() + count, end());
            this->SetSize(static_cast<uint32_t>(count));
            return;
        }
        if (count > capacity()) {
            // The value may live in this list: copied before the elements move.
            const T kept(value);
            reserve(count);
            std::uninitialized_fill(end(), begin() + count, kept);
        } else {
            std::uninitialized_fill(end(), begin() + count, value);
        }
        this->SetSize(static_cast<uint32_t>(count));
    }
    // For lists about to be overwritten whole: new places of a plain type are left as they are.
    void resize_for_overwrite(size_t count) requires std::is_trivial_v<T> {
        reserve(count);
        this->SetSize(static_cast<uint32_t>(count));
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
        const size_t at = size();
        if (at == capacity()) {
            // The value may live in this list: build it before the elements move.
            T made(std::forward<Args>(args)...);
            this->Grow(NextCapacity(at + 1));
            ::new (static_cast<void*>(end())) T(std::move(made));
        } else {
            ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
        }
        this->SetSize(static_cast<uint32_t>(at + 1));
        return data()[at];
    }
    void pop_back() {
        std::destroy_at(&back());
        this->SetSize(static_cast<uint32_t>(size() - 1));
    }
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
        this->SetSize(static_cast<uint32_t>(kept - data()));
        return from;
    }
    T* erase(const T* at) { return erase(at, at + 1); }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    size_t NextCapacity(size_t needed) const { return std::max<size_t>(needed, size_t{2} * size()); }

    template <std::input_iterator It>
    void Append(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            reserve(size() + static_cast<size_t>(std::distance(first, last)));
        }
        for (; first != last; ++first) emplace_back(*first);
    }
};
