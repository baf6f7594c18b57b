/*
 * Turns a name given by a command into a path below the game folder, or shows an error box and
 * hands back an empty string, which callers must test for.
 */
#include "commands/refused_path_report.h"

#include <cerrno>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/process_settings.h"

namespace {

void ReportOutsideName(const std::string& name) {
    ShowErrorBox(true,
                 TranslateMessageUtf8(L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                 name, DescribeExecutionPoint());
}

}  // namespace

void ReportRefusedPath(const std::string& name, const PathRefusal& why) {
    ShowErrorBox(true, RefusedPathCause(why ? why : RefusalOf(EXDEV)), name, DescribeExecutionPoint());
}

std::string ResolveCommandPath(const std::string& name) {
    // The name is judged as text before any path is built from it, so a name refused here never
    // reaches ResolveGamePath.
    if (!IsSafeGamePath(name, 1)) {
        ReportOutsideName(name);
        return std::string();
    }
    const std::string path = ResolveGamePath(g_ExeFolder + name);
    const PathRefusal why = WhyOutsideGameFolder(path);
    if (!why) return path;
    if (why.kind == RefusalKind::LeadsOut) {
        ReportOutsideName(name);
    } else {
        ReportRefusedPath(name, why);
    }
    return std::string();
}
