#include "game/service_ports.h"

#include "commands/command_port_install.h"
#include "core/error_report.h"
#include "core/program_end.h"
#include "devtools/debug_window.h"
#include "devtools/function_keys.h"
#include "game/game_main.h"
#include "save/pending_save_writes.h"

void InstallServicePorts() {
    InstallCommandHandlers();
    InstallInterpreterLinks();
    InstallVariableLinks();
    SetProgramEndHandler([](int status) { ShutdownAndExit(status); });
    g_ErrorReportPorts.flushPendingSaves = FlushPendingSaveWrites;
    g_ErrorReportPorts.handleFunctionKeys = HandleFunctionKeys;
    g_ErrorReportPorts.refreshDebugWindow = RefreshDebugWindow;
}
