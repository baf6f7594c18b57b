/*
 * Reads and writes the texts whose ids lie outside the variable store: character properties go by
 * their id range, the rest through the rows of commands/system_value_table.cpp, with the pad and
 * graphic accessors here serving some of those rows.
 */
#include "platform/input.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "world/character_properties.h"
#include "commands/system_value_access.h"
#include "commands/system_value_table.h"

std::string ReadFirstPadName(int) { return GetPadCount() > 0 ? GetPadName(0) : std::string(); }

std::string ReadFirstPadTypeName(int) {
    if (GetPadCount() <= 0) return std::string();
    static const char* const kTypeNames[] = {"UNKNOWN",          "XBOX_360",         "XBOX_ONE",
                                             "PS_DUAL_SHOCK_3",  "PS_DUAL_SHOCK_4",  "PS_DUAL_SENSE",
                                             "SWITCH_JOY_CON_L", "SWITCH_JOY_CON_R", "SWITCH_PRO_CON",
                                             "SWITCH_HORI_PAD"};
    int type = GetPadType(0);
    // The list has entries 0 to 9, so type 9 gives SWITCH_HORI_PAD, while 10 or a negative type
    // gives the fallback.
    return type >= 0 && type <= 9 ? kTypeNames[type] : "?????";
}

// Strings 10-15: the hero's and the followers' graphics.
std::string ReadCharacterGraphicName(int n) {
    std::string fileName;
    // n - 10 turns string 10 into target 0, the hero, and string 15 into target 5.
    ReadCharacterGraphic(PropertyTarget{false, n - 10}, fileName);
    return fileName;
}

void WriteCharacterGraphicName(int n, std::string value) {
    WriteCharacterGraphic(PropertyTarget{false, n - 10}, NormaliseGraphicPath(std::move(value)));
}

bool ReadOutsideText(int32_t id, std::string& text) {
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) return ReadPropertyText(id, text);
    const SystemStringRow* row = FindSystemStringRow(id - kSystemStringBase);
    if (row == nullptr) text.clear();
    else if (row->read != nullptr) text = row->read(row->n);
    else text = row->text != nullptr ? *row->text(g_CoreState.systemState) : std::string();
    return true;
}

void WriteOutsideText(int32_t id, std::string text) {
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) {
        WritePropertyText(id, text);
        return;
    }
    const SystemStringRow* row = FindSystemStringRow(id - kSystemStringBase);
    // A row without `write`, such as 33, drops the text silently, as does a number without a row.
    if (row != nullptr && row->write != nullptr) row->write(row->n, std::move(text));
}
