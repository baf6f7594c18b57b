#pragma once
// Why a file of the game folder cannot be used where it is named: the one type of a refusal's
// cause, made here from what the system answered, so no caller decodes error numbers. Each kind
// has its own words (RefusedPathCause, core/file_utils.h), and the system's refusal for
// permissions keeps the report its caller always gave.
#include <string>

enum class RefusalKind {
    NotRefused,
    LeadsOut,
    LinkLoop,
    BrokenLink,  // a link that names nothing
    NotAFolder,
    NotAFile,      // a FIFO, a device, a link or a folder where a file should be
    OtherAccount,  // a plain file of another account, not this player's to replace
    OutOfDescriptors,
    NoRoom,
    ReadOnly,      // a file system mounted read-only
    WriteRemoved,  // the half-written file removed (or taken) under the write, again and again
    Permission,
    System
};
struct PathRefusal {
    RefusalKind kind = RefusalKind::NotRefused;
    int error = 0;  // the system's error behind it, which a System refusal's report names
    explicit operator bool() const { return kind != RefusalKind::NotRefused; }
};
// The cause an error of the file layer names; none for 0. ENOENT is missing, no refusal of its
// own: a caller that knows more (a link there, something else than a file) says so.
PathRefusal RefusalOf(int error);
// The same for an error met on `path`. ELOOP is told by the links on `path` as they stand now:
// an open that follows no link meets one another program swapped in as ELOOP too. A link that
// leads out is LeadsOut, one to nothing BrokenLink, only a real cycle a LinkLoop; none when no
// link on the path is refused any more.
PathRefusal RefusalOf(int error, const std::string& path);
