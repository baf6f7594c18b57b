#include "game/service_ports.h"

#include "core/error_report.h"
#include "core/program_stop.h"
#include "devtools/function_keys.h"
#include "game/game_main.h"
#include "save/pending_save_writes.h"

void InstallServicePorts() {
    g_ProgramStopper = ShutdownAndExit;
    g_ErrorReportPorts.flushPendingSaves = FlushPendingSaveWrites;
    g_ErrorReportPorts.handleFunctionKeys = HandleFunctionKeys;
}
