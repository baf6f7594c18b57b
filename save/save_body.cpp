// The body of a save file: the records in file order, with the tags between them.
#include <cstdint>

#include "core/save_buffer.h"
#include "save/save_file_format.h"
#include "save/save_slot.h"
#include "save/save_world_records.h"

void WriteSaveBody(SaveSlot& slot) {
    SaveBuffer& buffer = g_SaveBuffer;
    WriteMapRecord(slot.map);
    slot.state.WriteSave();
    slot.variables.WriteSave();
    WritePartyRecord(slot.party);
    WritePictureRecords(slot.pictures);
    buffer.databaseTarget = 1;
    buffer.WriteByte(kSaveDatabaseTag);
    buffer.WriteInt(static_cast<int32_t>(slot.variableDb.types.size()));
    for (DatabaseTypeTable& table : slot.variableDb.types) table.WriteSave();
    buffer.databaseTarget = 0;
    buffer.WriteByte(kSaveNoReplayTag);
    buffer.WriteByte(kSaveEndTag);
}

bool ReadSaveBody(SaveSlot& slot, bool, bool) {
    slot.map.Reset();
    slot.pictures.Clear(false);
    // Every reader runs even after one failed: the loader judges the overrun flag once.
    ReadMapRecord(slot.map, false);
    slot.state.ReadSave();
    slot.variables.ReadSave(false);
    ReadPartyRecord(slot.party);
    ReadPictureRecords(slot.pictures, false);
    slot.variableDb.ReadSave();
    slot.replay.ReadSave();
    return true;
}
