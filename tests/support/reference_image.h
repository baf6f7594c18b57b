#pragma once
// Pictures compared pixel for pixel with PNG files stored under tests/.
#include <string>

// Compares `image` exactly with tests/<relativePath>. With ZANT_UPDATE_REFERENCE=1 in the
// environment the image is written there first, to renew the stored picture on purpose.
void ExpectImageMatchesReference(int image, const std::string& relativePath);
