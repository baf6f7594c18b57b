#pragma once
// Map-chip numbers as event commands give them, turned into tile indices.

// 0-7 stay, 8 and above move up by 24, -34 to -11 give 8 to 31; any other value is reported
// and gives 0.
int ConvertChipNumber(int chipNumber);
