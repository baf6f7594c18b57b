#include "commands/system_value_access.h"

#include "core/execution_point.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/process_settings.h"
#include "interpreter/call_chain.h"
#include "interpreter/system_value_fields.h"
#include "interpreter/system_values.h"
#include "interpreter/variable_id.h"
#include "platform/input.h"
#include "world/character_properties.h"

namespace {

std::string FirstPadName() { return GetPadCount() > 0 ? GetPadName(0) : std::string(); }

std::string FirstPadTypeName() {
    if (GetPadCount() <= 0) return std::string();
    static const char* const kTypeNames[] = {"UNKNOWN",          "XBOX_360",         "XBOX_ONE",
                                             "PS_DUAL_SHOCK_3",  "PS_DUAL_SHOCK_4",  "PS_DUAL_SENSE",
                                             "SWITCH_JOY_CON_L", "SWITCH_JOY_CON_R", "SWITCH_PRO_CON",
                                             "SWITCH_HORI_PAD"};
    int type = GetPadType(0);
    return type >= 0 && type <= 9 ? kTypeNames[type] : "?????";
}

std::string ReadSystemString(int n) {
    // clang-format off
    switch (n) {
    case 1: case 2: case 3: return GetKeyConfigName(n - 1, true);
    case 4: case 5: case 6: return GetKeyConfigName(n - 4, false);
    case 10: case 11: case 12: case 13: case 14: case 15: {
        std::string fileName;
        ReadCharacterGraphic(PropertyTarget{false, n - 10}, fileName);
        return fileName;
    }
    case 20: return g_ProxyHost;
    case 21: return g_ProxyPort;
    case 25: return g_Runtime.lastMessageText;
    case 26: case 27: case 30: case 31: case 33: case 34: {
        std::string* text = LocateSystemStateText(g_SystemState, n);
        return text != nullptr ? *text : std::string();
    }
    case 52: return g_DataFolderName;
    case 54: return g_Runtime.lastErrorText;
    case 55: return DescribeCallChain(g_RunningInterpreter, 0);
    case 70: return FirstPadName();
    case 71: return FirstPadTypeName();
    default: break;
    }
    // clang-format on
    if (n >= 40 && n <= 49) return g_Runtime.choiceTexts[n - 40];
    return std::string();
}

void WriteSystemString(int n, std::string value) {
    // clang-format off
    switch (n) {
    case 10: case 11: case 12: case 13: case 14: case 15:
        WriteCharacterGraphic(PropertyTarget{false, n - 10}, NormaliseGraphicPath(std::move(value)));
        break;
    case 20: g_ProxyHost = std::move(value); break;
    case 21: g_ProxyPort = std::move(value); break;
    case 26: case 27: case 30: case 31:
        if (std::string* text = LocateSystemStateText(g_SystemState, n)) *text = std::move(value);
        if (n == 30) g_Runtime.panoramaPending = 1;
        if (n == 31) g_Runtime.fogPending = 1;
        break;
    default: break;
    }
    // clang-format on
}

}  // namespace

bool ReadOutsideText(int32_t id, std::string& text) {
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) return ReadPropertyText(id, text);
    text = ReadSystemString(id - kSystemStringBase);
    return true;
}

void WriteOutsideText(int32_t id, std::string text) {
    if (InIdRange(id, kEventPropertyBase, kPropertyEnd)) WritePropertyText(id, text);
    else WriteSystemString(id - kSystemStringBase, std::move(text));
}
