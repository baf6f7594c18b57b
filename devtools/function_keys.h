#pragma once
// Per-frame handling of the function keys and the Print Screen key.
void HandleFunctionKeys();
