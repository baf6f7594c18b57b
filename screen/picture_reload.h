#pragma once
// Picture images made again after the screen changed.

// Mode 0 (the graphics restore): every registered image reads its file again into its handles.
// Mode 1 (a change of screen mode or window size): every registered image gets new handles, and
// every picture takes them, with its filters applied again on a new copy. Movies resume where
// they were at the next update.
void ReloadPictureImages(int mode);
