#include "save/pending_save_writes.h"

// No save file can be cached for writing until the save manager exists.
void FlushPendingSaveWrites() {}
