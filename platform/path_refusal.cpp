#include "platform/path_refusal.h"

#include <cerrno>

#include "platform/folder_handle.h"

PathRefusal RefusalOf(int error) {
    if (error == 0) return {};
    if (IsOutsideRefusal(error)) return {RefusalKind::LeadsOut, error};
    switch (error) {
        case ELOOP: return {RefusalKind::LinkLoop, error};
        case ENOTDIR: return {RefusalKind::NotAFolder, error};
        case EMFILE:
        case ENFILE: return {RefusalKind::OutOfDescriptors, error};
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return {RefusalKind::NoRoom, error};
        case EROFS: return {RefusalKind::ReadOnly, error};
        case ESTALE: return {RefusalKind::WriteRemoved, error};
        case EACCES:
        case EPERM: return {RefusalKind::Permission, error};
        default: return {RefusalKind::System, error};
    }
}

namespace {

// What the first link on `path` that is refused now is refused for; none when every link on it
// leads to something beneath the handle.
PathRefusal RefusedLinkOn(const std::string& path) {
    size_t end = HandleFolderLength(path);
    while (end < path.size()) {
        end = path.find('/', end + 1);
        if (end == std::string::npos) end = path.size();
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/' || LinkTextBeneath(prefix).empty()) continue;
        const BeneathEntry entry = LookBeneath(prefix);
        if (entry.error != 0) return RefusalOf(entry.error);
        if (entry.kind == BeneathKind::Missing) return {RefusalKind::BrokenLink, ENOENT};
    }
    return {};
}

}  // namespace

PathRefusal RefusalOf(int error, const std::string& path) {
    if (error != ELOOP) return RefusalOf(error);
    if (const PathRefusal why = RefusedLinkOn(path)) return why;
    // The link met is gone: the path as it stands now.
    return RefusalOf(WhyNotBeneathGameFolders(path));
}
