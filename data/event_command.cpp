/*
 * Binds the shared field walks to the global data-file reader; each call continues from that
 * reader's current cursor.
 */
#include "data/event_command.h"

#include "data/data_file_io.h"

bool MoveCommand::Read() {
    DataFileIo io{g_DataFileReader};
    return WalkMoveCommand(io, *this);
}

bool RouteRecord::Read() {
    DataFileIo io{g_DataFileReader};
    return WalkRouteRecord(io, *this);
}

void EventCommand::Read() {
    DataFileIo io{g_DataFileReader};
    WalkEventCommand(io, *this);
}
