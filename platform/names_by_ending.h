#pragma once
// One read of a folder that keeps only the names some search wants, told by their endings: the
// start reads each of its folders once this way and every search of the start takes its names
// from the record, so a folder of a million other names costs one read and holds none of them.
// The same read fills the folder's index (ListGameFolder), so the lookups there read it no more.
#include <string>
#include <vector>

#include "platform/file_layer.h"

struct NamesByEnding {
    std::string folder;                    // as read, ending in "/"
    std::vector<GameFolderEntry> entries;  // only those whose name ends in one of the endings
};

// The entries of `folder` whose names end in one of `endings` (any case); none when the folder
// cannot be read beneath the handle or the close came during the read.
NamesByEnding ListNamesByEnding(const std::string& folder, const std::vector<std::string>& endings);
// Whether `name` ends in `ending`, without regard to ASCII case.
bool EndsWithIgnoringCase(const std::string& name, const std::string& ending);
// The names of `listing` that end in `ending` (any case) and name a regular file (or a link that
// leads out or to no regular file, which its opening refuses), sorted by name without regard to case.
std::vector<std::string> FilesEndingIn(const NamesByEnding& listing, const std::string& ending);
