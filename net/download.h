#pragma once
// Stops a running download and removes its temporary file; nothing when none runs.
void AbortDownload();
