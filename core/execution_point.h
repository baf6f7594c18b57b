#pragma once
// What the interpreter is running right now (the running* fields of `g_CoreState`), published
// for the error report.

// Back to nothing running, as at process start.
void ResetExecutionPoint();
