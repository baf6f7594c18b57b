#pragma once
// The per-frame window title: frame rates, frame-skip and speed mode, key hints, play time and
// the test-play overlay pages.
void UpdateWindowTitle();
