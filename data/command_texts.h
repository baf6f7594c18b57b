#pragma once
// The texts of one event command. A loaded game has nearly as many texts as commands, mostly
// message lines too long for a string's own buffer: one heap block each made loading a game a
// matter of allocation. Here the texts of many commands share blocks: a command holds where its
// texts start in a block, and the block lives while any command refers to it.
// Texts read from a file in the game's code page are kept as the file has them and converted to
// UTF-8 when first read: loading a map no longer pays for the texts nobody shows.
// Command lists live on the game thread: the counts of references and the conversion on first
// reading need no lock.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class CommandTexts {
public:
    // A block's bytes follow its header. An entry is the text's length (4 bytes, unaligned), the
    // text and a zero byte.
    struct Block {
        uint32_t references = 0;
        uint32_t capacity = 0;
        uint32_t used = 0;

        char* Bytes() { return reinterpret_cast<char*>(this + 1); }
    };

    CommandTexts() = default;
    CommandTexts(std::initializer_list<std::string_view> texts);
    // Commands built in code (our game writer, tests) give their texts as a list.
    CommandTexts(const std::vector<std::string>& texts);  // NOLINT(google-explicit-constructor)
    CommandTexts(const CommandTexts& other);
    CommandTexts(CommandTexts&& other) noexcept;
    CommandTexts& operator=(const CommandTexts& other);
    CommandTexts& operator=(CommandTexts&& other) noexcept;
    ~CommandTexts();

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Each text is followed by a zero byte in its block.
    std::string_view operator[](size_t i) const;
    std::string_view back() const { return (*this)[count_ - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        friend class CommandTexts;
        const_iterator(const char* at, uint32_t index) : at_(at), index_(index) {}
        const char* at_ = nullptr;  // the current entry
        uint32_t index_ = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;

    // Edits give the command a block of its own: for commands built in code, never in a load.
    void Set(size_t i, std::string_view text);
    void push_back(std::string_view text);
    void insert(size_t at, std::string_view text);
    // Texts past the old end are empty.
    void resize(size_t count);
    void clear();

    bool operator==(const CommandTexts& other) const;

private:
    friend class CommandTextWriter;
    // `count` texts from `offset` in `block`, which the new texts hold a reference to.
    CommandTexts(Block* block, uint32_t offset, uint32_t count, bool inGameCodePage);
    // Gives the texts a block of their own. Const, since the first reading of texts still in the
    // game's code page replaces them with their UTF-8 form; every field is therefore mutable.
    void Assign(const std::string_view* texts, size_t count) const;
    void Convert() const;
    const char* First() const;

    mutable Block* block_ = nullptr;
    mutable uint32_t offset_ : 31 = 0;  // of the first entry in the block
    mutable uint32_t inGameCodePage_ : 1 = 0;
    mutable uint32_t count_ = 0;
};

// Gives many commands their texts from shared blocks, filling each block before the next: the
// data-file reader keeps one for all the lists it reads.
class CommandTextWriter {
public:
    CommandTextWriter() = default;
    CommandTextWriter(const CommandTextWriter&) = delete;
    CommandTextWriter& operator=(const CommandTextWriter&) = delete;
    ~CommandTextWriter();

    // `texts` gets these `count` texts.
    void Store(CommandTexts& texts, const std::string_view* pieces, size_t count);
    // `texts` gets the `count` texts that `each(scratch)`, called for one text after another,
    // gives as views: of bytes that stay put, or of `scratch`, a string this writer keeps
    // between calls. Converting a command's texts thus allocates nothing once they have grown.
    template <class Each>
    void StoreEach(CommandTexts& texts, size_t count, Each each) {
        if (scratch_.size() < count) {
            scratch_.resize(count);
            scratchViews_.resize(count);
        }
        for (size_t i = 0; i < count; ++i) scratchViews_[i] = each(scratch_[i]);
        Store(texts, scratchViews_.data(), count);
    }

    // Texts made in place, with no copy, one command's after another. Room gives where the
    // command's next text goes, with room for `bytes` bytes; null when a text that large is
    // better stored. Made takes the length of the text written there; End hands the command's
    // texts to `texts` (nothing is kept without it).
    char* Room(size_t bytes) {
        if (block_ && bytes <= kMostInPlace && block_->capacity - nextAt_ >= bytes + kEntryExtra) {
            return block_->Bytes() + nextAt_ + kLengthBytes;
        }
        return NewRoom(bytes);
    }
    void Made(size_t length) {
        char* entry = block_->Bytes() + nextAt_;
        const auto stored = static_cast<uint32_t>(length);
        std::memcpy(entry, &stored, kLengthBytes);
        entry[kLengthBytes + length] = '\0';
        nextAt_ += static_cast<uint32_t>(kLengthBytes + length + 1);
        ++made_;
    }
    // `inGameCodePage`: the texts are the file's bytes, converted when first read.
    void End(CommandTexts& texts, bool inGameCodePage = false);
    // Drops the command's texts made so far.
    void Restart();

    static constexpr size_t kLengthBytes = 4;

private:
    static constexpr size_t kEntryExtra = kLengthBytes + 1;
    // Texts larger than this (a command's, all together) get a block of their own, so that they
    // waste no room of a shared one.
    static constexpr size_t kMostInPlace = 8 * 1024;

    // Whether `bytes` go in a block of their own; otherwise the block being filled has room.
    bool MakeRoom(size_t bytes);
    // Room's way when the block being filled is full: the command's texts made so far move to a
    // new one.
    char* NewRoom(size_t bytes);

    CommandTexts::Block* block_ = nullptr;  // the one being filled; this writer holds a reference
    // The command's texts made in place: where they start in block_, where the next one's
    // length goes, how many there are.
    uint32_t madeFrom_ = 0;
    uint32_t nextAt_ = 0;
    uint32_t made_ = 0;
    std::vector<std::string> scratch_;
    std::vector<std::string_view> scratchViews_;
};
