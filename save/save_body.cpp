// The body of a save file: the records in file order, with the tags between them.
#include <cstdint>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/save_buffer.h"
#include "world/load_messages.h"
#include "save/save_file_format.h"
#include "save/save_slot.h"
#include "save/save_world_records.h"
#include "save/system_state_record.h"

void WriteSaveBody(SaveSlot& slot) {
    SaveBuffer& buffer = g_SaveBuffer;
    WriteMapRecord(slot.map);
    WriteSystemStateRecord(slot.state);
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

void ReadSaveRecords(const SaveBodyRecords& records, bool applied) {
    // An applied read runs while the report is silenced for the game's rebuild, except for the
    // map reader's warning that the map lost events since the save: the player is to see it.
    const bool silenced = g_CoreState.runtime.reloadMark;
    if (applied) g_CoreState.runtime.reloadMark = false;
    ReadMapRecord(records.map, applied);
    g_CoreState.runtime.reloadMark = silenced;
    ReadSystemStateRecord(records.state);
    records.variables.ReadSave(applied);
    records.variables.systemState = &records.state;
    ReadPartyRecord(records.party, records.map);
    ReadPictureRecords(records.pictures, applied);
    records.variableDb.ReadSave();
    ShowLoadMessages();
    records.replay.ReadSave();
}

bool ReadSaveBody(SaveSlot& slot, bool, bool) {
    slot.map.Reset();
    slot.pictures.Clear(false);
    ReadSaveRecords({slot.map, slot.state, slot.variables, slot.party, slot.pictures, slot.variableDb, slot.replay},
                    false);
    return true;
}
