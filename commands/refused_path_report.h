#pragma once
// Reports of game names the file commands refuse on disk, each naming its real cause.
#include <string>

// Reports `name`, refused on disk for `why` (as WhyNotBeneathGameFolders gives it), by its cause
// with the execution point; 0, a cause gone since the check refused it, is taken as a link out.
void ReportRefusedPath(const std::string& name, int why);

// For a name whose game path `path` is refused on disk for a cause other than a link out (a link
// loop, the system's refusal): reports it as above and answers true. False leaves the command's
// own report of a path outside the game folder to the caller.
bool ReportRefusedForItsOwnCause(const std::string& name, const std::string& path);
