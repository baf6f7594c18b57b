/*
 * Parses a page's stored commands on first access and shares the result between copies. Map
 * loading walks each list once with SkipEventCommandList to check it without keeping the commands;
 * List() later parses the kept bytes, and Edit() first separates from other holders.
 */
#include "data/page_commands.h"

#include <utility>

#include "data/data_file_io.h"
#include "data/data_file_reader.h"

PageCommands::PageCommands(std::vector<EventCommand> commands)
    : shared_(std::make_shared<Shared>(Shared{std::move(commands), nullptr, 0, 0})) {}

PageCommands::PageCommands(std::shared_ptr<KeptFileBytes> file, int32_t at, uint32_t count)
    : shared_(std::make_shared<Shared>(Shared{{}, std::move(file), at, count})) {}

const std::vector<EventCommand>& PageCommands::List() const {
    static const std::vector<EventCommand> kNone;
    if (!shared_) return kNone;
    Shared& shared = *shared_;
    // A set file means not yet parsed; at counts from the start of the kept bytes: cursor 140 with
    // keptFrom 100 gives 40.
    if (shared.file) {
        KeptFileBytes& file = *shared.file;
        g_DataFileReader.ReadKept(file.bytes, shared.at, file.textIsUtf8, [&shared](DataFileReader& reader) {
            DataFileIo io{reader};
            WalkEventCommandList(io, shared.list, shared.count);
        });
        shared.file.reset();  // the bytes go with the last page that still needed them
    }
    return shared.list;
}

std::vector<EventCommand>& PageCommands::Edit() {
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
    } else if (shared_.use_count() > 1) {
        // List() parses into the shared record first, so the other holders need not parse again;
        // then its result is copied.
        shared_ = std::make_shared<Shared>(Shared{List(), nullptr, 0, 0});
    } else {
        List();
    }
    return shared_->list;
}

size_t PageCommands::size() const {
    if (!shared_) return 0;
    // While unparsed, the stored count answers and nothing is parsed.
    return shared_->file ? shared_->count : shared_->list.size();
}

bool SkipEventCommandList(DataFileReader& reader, uint32_t count) {
    DataFileSkipIo io = DataFileSkipIo::At(reader);
    // One command takes each in turn: only what the checks need is kept, in memory at hand.
    EventCommand scratch(kForReading);
    bool read = true;
    for (uint32_t i = 0; i < count && read; ++i) read = WalkEventCommand(io, scratch);
    io.Finish(reader);
    return read;
}
