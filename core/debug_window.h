#pragma once
// The test-play debug text window.
void OpenDebugWindow();
void CloseDebugWindow();
