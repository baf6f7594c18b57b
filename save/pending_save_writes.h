#pragma once
// Writes every cached save file that single-variable writes have marked as pending, once each,
// in path order, and clears the marks. A failed write is reported and not tried again.
void FlushPendingSaveWrites();
