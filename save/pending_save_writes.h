#pragma once
// Writes every cached save file that single-variable writes have marked as pending.
void FlushPendingSaveWrites();
