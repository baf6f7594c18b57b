#include "net/download.h"

// No download can run before the download worker exists.
void AbortDownload() {}
void PollDownload() {}
