#include "game/service_ports.h"

#include "commands/command_table.h"
#include "core/error_report.h"
#include "devtools/debug_window.h"
#include "devtools/function_keys.h"
#include "game/screen_resource_reload.h"
#include "net/download.h"
#include "interpreter/call_chain.h"
#include "save/pending_save_writes.h"

void InstallServicePorts() {
    InstallCommandTable(CommandTable());
    InstallInterpreterLinks();
    InstallVariableLinks();
    g_ErrorReportPorts.flushPendingSaves = FlushPendingSaveWrites;
    g_ErrorReportPorts.handleFunctionKeys = HandleFunctionKeys;
    g_FunctionKeyPorts.reloadScreenResources = ReloadScreenResourcesAlt;
    g_FunctionKeyPorts.abortDownload = AbortDownload;
    g_ErrorReportPorts.refreshDebugWindow = RefreshDebugWindow;
    g_ErrorReportPorts.describeCallers = DescribeCallers;
}
