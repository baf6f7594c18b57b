#pragma once
// Game names the file commands take, and the reports of those refused, each naming its real cause.
#include <string>

struct PathRefusal;

// Reports `name`, refused on disk for `why`, by its cause with the execution point; no cause (one
// gone since the check refused it) is taken as a link out.
void ReportRefusedPath(const std::string& name, const PathRefusal& why);

// The game path on disk of `name`, a file name a command gave below the game folder ("\" and "/"
// both separate, existing names matched whatever their case). Empty after the report for a name
// that could leave the game folder as written or that leads out through a link (the report of
// names outside), or that is refused on disk for another cause (a link loop, the system's
// refusal), which its report names.
std::string ResolveCommandPath(const std::string& name);
