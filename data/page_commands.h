#pragma once
// The command list of a map event's page. A map file holds every page of every event, but only
// the pages that become active ever run: a page read from a file keeps its commands as the file
// stores them, checked but not read, and reads them when they are first asked for. Copies share
// the list, read or not, so that entering a map does not copy every page's commands.
// Like every command list it lives on the game thread: the reading on first use takes no lock.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "data/event_command.h"

class DataFileReader;

// A file's unscrambled bytes, kept for the page lists that are read later.
struct KeptFileBytes {
    std::vector<uint8_t> bytes;
    int32_t textIsUtf8 = 0;
};

class PageCommands {
public:
    // A new page has one empty command, as a page made in the editor has.
    PageCommands() : PageCommands(std::vector<EventCommand>(1)) {}
    // A page about to be read holds nothing yet.
    explicit PageCommands(ForReading) {}
    // Pages built in code (our game writer, tests) give their commands as a list.
    PageCommands(std::vector<EventCommand> commands);  // NOLINT(google-explicit-constructor)
    PageCommands(std::initializer_list<EventCommand> commands) : PageCommands(std::vector<EventCommand>(commands)) {}
    // `count` commands stored in `file` from `at`, read when first asked for. Their bytes must
    // have been checked by SkipEventCommandList.
    PageCommands(std::shared_ptr<KeptFileBytes> file, int32_t at, uint32_t count);

    // The commands, read now if they were not yet.
    const std::vector<EventCommand>& List() const;
    operator const std::vector<EventCommand>&() const { return List(); }  // NOLINT(google-explicit-constructor)
    // The commands to change; a list shared with copies is copied first.
    std::vector<EventCommand>& Edit();

    // A stored list reads as many commands as it declares: its size needs no reading.
    size_t size() const;
    bool empty() const { return size() == 0; }
    const EventCommand& operator[](size_t i) const { return List()[i]; }
    std::vector<EventCommand>::const_iterator begin() const { return List().begin(); }
    std::vector<EventCommand>::const_iterator end() const { return List().end(); }
    void push_back(EventCommand command) { Edit().push_back(std::move(command)); }
    void clear() { Edit().clear(); }

    // Whether the commands are still as the file stores them.
    bool Unread() const { return shared_ && shared_->file; }
    // Pages are alike when their commands are, whether read yet or not.
    bool operator==(const PageCommands& other) const { return List() == other.List(); }

private:
    struct Shared {
        std::vector<EventCommand> list;
        // Null once read.
        std::shared_ptr<KeptFileBytes> file;
        int32_t at = 0;
        uint32_t count = 0;
    };
    // Null for a page read without commands.
    std::shared_ptr<Shared> shared_;
};

// Checks `count` commands stored at the reader's cursor and moves past them without keeping
// them. It fails, or marks the reader overrun, where reading them (WalkEventCommandList) would;
// otherwise it leaves the cursor where reading would.
bool SkipEventCommandList(DataFileReader& reader, uint32_t count);
