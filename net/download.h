#pragma once
// Stops a running download and removes its temporary file; nothing when none runs.
void AbortDownload();
// Once per frame on the main thread: publishes the download's progress and hands a finished
// download's result to the game.
void PollDownload();
