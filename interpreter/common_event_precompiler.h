#pragma once
// Rewrites the common events' command lists into fast internal forms after every load.
void PrecompileCommonEvents();
