#pragma once
// The archive key text chosen by the archive variant that the probe found.
#include <string>

// The key text the start-up hands to the archive reader for the deciding probe code:
// 10 the key file's text (a built-in text of 30 characters when that is empty), 11 a built-in
// text of 40 characters, 12 a generated text of 45 characters, anything else the default key
// (the codes that refuse the start are the caller's).
std::string ArchiveKeyForProbeCode(int probeCode, const std::string& keyFileText, const std::string& defaultKeyText);
