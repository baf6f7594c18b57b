#include "commands/refused_path_report.h"

#include <cerrno>
#include <string>

#include "platform/folder_handle.h"
#include "core/error_report.h"
#include "core/file_utils.h"

void ReportRefusedPath(const std::string& name, int why) {
    ShowErrorBox(true, RefusedPathCause(why == 0 ? EXDEV : why), name, DescribeExecutionPoint());
}

bool ReportRefusedForItsOwnCause(const std::string& name, const std::string& path) {
    // No path at all is a name that leaves as written.
    if (path.empty()) return false;
    const int why = WhyNotBeneathGameFolders(path);
    if (why == 0 || why == EXDEV) return false;
    ReportRefusedPath(name, why);
    return true;
}
