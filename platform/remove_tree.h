#pragma once
// Removing a whole folder beneath the handle of the game folder (or of the "-f" data folder): the
// walk goes from descriptor to descriptor and never through a link, so nothing outside is removed.
#include <string>

// Removes `path` with everything below it. A link, at `path` or below it, is removed itself, never
// followed; so is a file. True when nothing is left at `path` (also when nothing was there).
bool RemoveTreeBeneath(const std::string& path);
