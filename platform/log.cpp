#include "platform/log.h"

#include <mutex>

#include "platform/file_append.h"

namespace {
std::mutex g_logMutex;
bool g_logEnabled = false;
std::string g_logFolder;
}  // namespace

void SetLogEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logEnabled = enabled;
}

bool IsLogEnabled() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logEnabled;
}

void SetLogFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFolder = folder;
    if (!g_logFolder.empty() && g_logFolder.back() != '/') g_logFolder += '/';
}

void WriteLog(const std::string& utf8Text) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logEnabled || utf8Text.empty()) return;
    // Opened per line so that a crash never loses what was already logged; a link or a FIFO
    // in the log's place is never written through.
    AppendToRegularFile(g_logFolder + "Log.txt", utf8Text);
}
