// Save form of move routes and move commands: the same bytes as their data-file form, through
// the save buffer, where every read is checked against the buffer's size.
#include "core/save_buffer_io.h"
#include "data/event_command.h"

bool MoveCommand::Read(bool fromSave) {
    if (!fromSave) return Read();
    MoveCommand read;
    SaveReadIo io{g_SaveBuffer};
    if (!WalkMoveCommand(io, read) || !io.Ok()) return false;
    *this = std::move(read);
    return true;
}

bool RouteRecord::Read(bool fromSave) {
    if (!fromSave) return Read();
    RouteRecord read;
    SaveReadIo io{g_SaveBuffer};
    // A move count beyond the limit is a damaged record like a short one.
    if (!WalkRouteRecord(io, read)) io.Refuse();
    if (!io.Ok()) return false;
    *this = std::move(read);
    return true;
}

bool RouteRecord::WriteSave() {
    SaveWriteIo io{g_SaveBuffer};
    WalkRouteRecord(io, *this);
    return true;
}
