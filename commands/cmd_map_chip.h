#pragma once
// The four quarter digits of one autotile cell from its neighbours.

// Flags in the order top-left, top, top-right, left, centre, right, bottom-left, bottom,
// bottom-right (the centre is not read): true where the neighbour is the same autotile.
// Top-left digit x 1000 + top-right x 100 + bottom-left x 10 + bottom-right, each digit 0 none,
// 1 vertical, 2 horizontal, 3 both but not the diagonal, 4 all three.
int ComposeTileId(const bool same[9]);
