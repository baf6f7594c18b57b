/*
 * Keeps the texts of event commands as length-prefixed entries in reference-counted heap blocks. A
 * command's list is a run of entries, given by a block, an offset and a count, and is read by
 * walking from entry to entry. The writer appends the runs of many commands to one block, while an
 * edit builds a fresh block for the edited list, so lists sharing the old one see no change. Texts
 * in the game's code page are converted when an iteration first begins.
 */
#include "data/command_texts.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "core/text_conversion.h"

namespace {

using Block = CommandTexts::Block;

constexpr size_t kLengthBytes = CommandTextWriter::kLengthBytes;
// A shared block takes 32 KiB of the heap.
constexpr uint32_t kSharedBlockBytes = 32 * 1024 - sizeof(Block) - 16;

uint32_t EntryLength(const char* entry) {
    uint32_t length = 0;
    std::memcpy(&length, entry, kLengthBytes);
    return length;
}

const char* NextEntry(const char* entry) { return entry + kLengthBytes + EntryLength(entry) + 1; }

// Both limits come from 32-bit fields: an entry's length and a block's capacity. Checking here
// lets NewBlock and Append narrow their sizes. The texts "ab" and "" take 7 + 5 = 12 bytes.
size_t BytesFor(const std::string_view* texts, size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        if (texts[i].size() > UINT32_MAX - kLengthBytes - 1) throw std::length_error("command text too long");
        bytes += kLengthBytes + texts[i].size() + 1;
    }
    if (bytes > UINT32_MAX - sizeof(Block)) throw std::length_error("command texts too long");
    return bytes;
}

// The block starts with no references, so the caller must hold it or hand it to a CommandTexts.
Block* NewBlock(size_t capacity) {
    Block* block = new (::operator new(sizeof(Block) + capacity)) Block;
    block->capacity = static_cast<uint32_t>(capacity);
    return block;
}

void Hold(Block* block) {
    if (block) ++block->references;
}

void Drop(Block* block) {
    if (block && --block->references == 0) {
        block->~Block();
        ::operator delete(block);
    }
}

// Writes the entries at the block's end.
void Append(Block* block, const std::string_view* texts, size_t count) {
    char* at = block->Bytes() + block->used;
    for (size_t i = 0; i < count; ++i) {
        const auto length = static_cast<uint32_t>(texts[i].size());
        std::memcpy(at, &length, kLengthBytes);
        // An empty view may have a null data pointer, as those that resize adds do, and memcpy
        // must not get one even for zero bytes.
        if (length != 0) std::memcpy(at + kLengthBytes, texts[i].data(), length);
        at[kLengthBytes + length] = '\0';
        at += kLengthBytes + length + 1;
    }
    block->used = static_cast<uint32_t>(at - block->Bytes());
}

}  // namespace

CommandTexts::CommandTexts(std::initializer_list<std::string_view> texts) { Assign(texts.begin(), texts.size()); }

CommandTexts::CommandTexts(const std::vector<std::string>& texts) {
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    Assign(views.data(), views.size());
}

CommandTexts::CommandTexts(Block* block, uint32_t offset, uint32_t count, bool inGameCodePage)
    : block_(block), offset_(offset), inGameCodePage_(inGameCodePage ? 1 : 0), count_(count) {
    Hold(block_);
}

CommandTexts::CommandTexts(const CommandTexts& other)
    : block_(other.block_), offset_(other.offset_), inGameCodePage_(other.inGameCodePage_), count_(other.count_) {
    Hold(block_);
}

CommandTexts::CommandTexts(CommandTexts&& other) noexcept
    : block_(other.block_), offset_(other.offset_), inGameCodePage_(other.inGameCodePage_), count_(other.count_) {
    // The reference moves over with the pointer, so the block's count stays and the source's
    // destructor drops nothing.
    other.block_ = nullptr;
    other.offset_ = other.inGameCodePage_ = other.count_ = 0;
}

CommandTexts& CommandTexts::operator=(const CommandTexts& other) {
    if (this != &other) {
        Hold(other.block_);
        Drop(block_);
        block_ = other.block_;
        offset_ = other.offset_;
        inGameCodePage_ = other.inGameCodePage_;
        count_ = other.count_;
    }
    return *this;
}

CommandTexts& CommandTexts::operator=(CommandTexts&& other) noexcept {
    if (this != &other) {
        Drop(block_);
        block_ = other.block_;
        offset_ = other.offset_;
        inGameCodePage_ = other.inGameCodePage_;
        count_ = other.count_;
        other.block_ = nullptr;
        other.offset_ = other.inGameCodePage_ = other.count_ = 0;
    }
    return *this;
}

CommandTexts::~CommandTexts() { Drop(block_); }

const char* CommandTexts::First() const { return block_->Bytes() + offset_; }

// Entries differ in length, so this walks over i of them; i must be below size().
std::string_view CommandTexts::operator[](size_t i) const {
    return *std::next(begin(), static_cast<std::ptrdiff_t>(i));
}

std::string_view CommandTexts::const_iterator::operator*() const { return {at_ + kLengthBytes, EntryLength(at_)}; }

CommandTexts::const_iterator& CommandTexts::const_iterator::operator++() {
    at_ = NextEntry(at_);
    ++index_;
    return *this;
}

// Conversion has to come first, since it changes the block and offset that First uses.
CommandTexts::const_iterator CommandTexts::begin() const {
    if (inGameCodePage_) Convert();
    return {count_ ? First() : nullptr, 0};
}

CommandTexts::const_iterator CommandTexts::end() const { return {nullptr, count_}; }

void CommandTexts::Assign(const std::string_view* texts, size_t count) const {
    Block* old = block_;  // the new texts may lie in it
    block_ = nullptr;
    offset_ = inGameCodePage_ = count_ = 0;
    if (count != 0) {
        block_ = NewBlock(BytesFor(texts, count));
        Hold(block_);
        Append(block_, texts, count);
        count_ = static_cast<uint32_t>(count);
    }
    Drop(old);
}

// The first reading of texts kept in the game's code page converts them into a block shared
// with the other conversions. One writer a thread, as the code-page converters are.
namespace {
thread_local CommandTextWriter t_conversions;
}  // namespace

void CommandTexts::Convert() const {
    const char* at = First();
    CommandTexts converted;
    // Each call converts one entry and steps to the next, so it relies on StoreEach calling it
    // once per text, in order. Each text has its own scratch string, so the views hold until Store
    // copies them.
    t_conversions.StoreEach(converted, count_, [&at](std::string& utf8) {
        GameTextToUtf8(std::string_view(at + kLengthBytes, EntryLength(at)), utf8);
        at = NextEntry(at);
        return std::string_view(utf8);
    });
    // Replaced in place: `this` may be const, its fields are mutable.
    Drop(block_);
    // Takes over the reference `converted` holds; clearing its pointer below keeps its destructor
    // from dropping it.
    block_ = converted.block_;
    offset_ = converted.offset_;
    inGameCodePage_ = 0;
    converted.block_ = nullptr;
    converted.count_ = 0;
}

// `text` may be a view into this very list, as the old block lives until Assign has copied
// everything.
void CommandTexts::Set(size_t i, std::string_view text) {
    std::vector<std::string_view> views(begin(), end());
    views.at(i) = text;
    Assign(views.data(), views.size());
}

void CommandTexts::push_back(std::string_view text) { insert(count_, text); }

void CommandTexts::insert(size_t at, std::string_view text) {
    std::vector<std::string_view> views(begin(), end());
    views.insert(views.begin() + static_cast<std::ptrdiff_t>(at), text);
    Assign(views.data(), views.size());
}

void CommandTexts::resize(size_t count) {
    std::vector<std::string_view> views(begin(), end());
    views.resize(count);
    Assign(views.data(), views.size());
}

void CommandTexts::clear() { Assign(nullptr, 0); }

// Different counts settle it without converting; otherwise begin() brings both sides to UTF-8
// before texts are compared.
bool CommandTexts::operator==(const CommandTexts& other) const {
    if (count_ != other.count_) return false;
    for (auto a = begin(), b = other.begin(); a != end(); ++a, ++b) {
        if (*a != *b) return false;
    }
    return true;
}

CommandTextWriter::~CommandTextWriter() { Drop(block_); }

void CommandTextWriter::Store(CommandTexts& texts, const std::string_view* pieces, size_t count) {
    if (count == 0) {
        texts.clear();
        return;
    }
    const size_t bytes = BytesFor(pieces, count);
    // A block of its own has no reference until `texts` takes it in the next line. That line must
    // precede Append, because the run starts where `used` stands before the entries are added.
    Block* const target = MakeRoom(bytes) ? NewBlock(bytes) : block_;
    texts = CommandTexts(target, target->used, static_cast<uint32_t>(count), false);
    Append(target, pieces, count);
    Restart();
}

// Texts made in place lie past `used` until End counts them in, so putting the cursors back to
// `used` drops them.
void CommandTextWriter::Restart() {
    madeFrom_ = nextAt_ = block_ ? block_->used : 0;
    made_ = 0;
}

bool CommandTextWriter::MakeRoom(size_t bytes) {
    if (bytes > kMostInPlace) return true;
    if (!block_ || block_->capacity - block_->used < bytes) {
        // This gives up only the writer's reference: commands with texts in the full block keep it
        // alive.
        Drop(block_);
        block_ = NewBlock(kSharedBlockBytes);
        Hold(block_);
    }
    return false;
}

// A run must lie in one block, so the command's earlier texts move along. With 300 bytes made from
// offset 32,000 and 500 more wanted, the 300 are copied to offset 0, nextAt_ becomes 300 and the
// new text goes at 304.
char* CommandTextWriter::NewRoom(size_t bytes) {
    const uint32_t madeBytes = nextAt_ - madeFrom_;
    if (bytes > kMostInPlace || madeBytes + bytes + kEntryExtra > kSharedBlockBytes) return nullptr;
    Block* const full = block_;
    block_ = NewBlock(kSharedBlockBytes);
    Hold(block_);
    if (full) {
        if (madeBytes != 0) std::memcpy(block_->Bytes(), full->Bytes() + madeFrom_, madeBytes);
        full->used = madeFrom_;
        Drop(full);
    }
    madeFrom_ = 0;
    nextAt_ = madeBytes;
    return block_->Bytes() + nextAt_ + kLengthBytes;
}

void CommandTextWriter::End(CommandTexts& texts, bool inGameCodePage) {
    if (made_ == 0) {
        texts.clear();
    } else {
        texts = CommandTexts(block_, madeFrom_, made_, inGameCodePage);
        // Counts the run in; Restart then takes this as the next command's start, so it must come
        // after.
        block_->used = nextAt_;
    }
    Restart();
}
