#pragma once
// Rewrites the common events' command lists after every load: loops, branches, comment runs and
// label jumps are linked to their targets, database names resolved, and the simplest
// conditions and operations turned into fast internal codes over cached variable pointers.
// Map-event lists are never rewritten.
void PrecompileCommonEvents();
