#pragma once
// Makes the screen resources again after the screen mode changed or the drawing device was
// rebuilt: window images, the image cache, icons, transition screens and the wipe image.

// The platform's graphics-restore callback: cached images are re-made in place.
void ReloadScreenResources();
// Called by the game right after it changed the screen mode: cached images are made anew.
void ReloadScreenResourcesAlt();
