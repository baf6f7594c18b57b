#pragma once
// Sounds played by file name are placed in the last ten rows of the system database's BGM,
// BGS and SE lists; the run-time record keeps where those rows start.
struct SpareSoundRows;

// For BGM, BGS, SE (system-database types 1-3): the first spare row, -11 when the type is
// missing; every ring position back to 0.
void ResetSpareSoundSlots(SpareSoundRows& rows);
