#pragma once
// Releases every image the cache holds (handles and names).
void ReleaseCachedGraphics();
