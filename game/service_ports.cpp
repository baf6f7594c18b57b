/*
 * Fills the port tables with functions from other modules, so that code holding only a port can
 * call them. The assignments run no service themselves.
 */
#include "game/service_ports.h"

#include "core/error_report.h"
#include "interpreter/call_chain.h"
#include "interpreter/context_port.h"
#include "interpreter/variable_port.h"
#include "world/current_map.h"
#include "world/map_changes.h"
#include "world/world_state.h"
#include "screen/message_windows.h"
#include "screen/picture_file_name.h"
#include "devtools/debug_window.h"
#include "devtools/function_keys.h"
#include "net/download.h"
#include "save/pending_save_writes.h"
#include "commands/command_table.h"
#include "commands/system_value_access.h"
#include "game/screen_resource_reload.h"

namespace {

void ClearWindows() {
    // Either window may be absent, so each pointer is tested by itself.
    if (g_MessageWindow) g_MessageWindow->Clear();
    if (g_ChoiceWindow) g_ChoiceWindow->Clear();
}

}  // namespace

void InstallServicePorts() {
    InstallCommandTable(CommandTable());
    // The entries are matched by position, so their order must follow the port's fields. The
    // lambda reads the map id at each call, not once at installation.
    g_VariablePort = {ReadOutsideNumber, WriteOutsideNumber, ReadOutsideText, WriteOutsideText,
                      [] { return g_WorldState.currentMap.mapId; }};
    g_ContextPort = {ReleaseRunningMapEvent, ClearWindows, GetPictureFileName};
    g_ErrorReportPorts.flushPendingSaves = FlushPendingSaveWrites;
    g_ErrorReportPorts.handleFunctionKeys = HandleFunctionKeys;
    g_FunctionKeyPorts.reloadScreenResources = ReloadScreenResourcesAlt;
    g_FunctionKeyPorts.abortDownload = AbortDownload;
    g_ErrorReportPorts.refreshDebugWindow = RefreshDebugWindow;
    g_ErrorReportPorts.describeCallers = DescribeCallers;
}
