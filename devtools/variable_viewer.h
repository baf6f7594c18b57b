#pragma once
// F9 in test play: the values of the numbered variable sets, string variables, system variables
// and system strings with their names, page after page over the darkened game frame.
#include <string>

// Modal until the last page is confirmed; with `reset` the horizontal offset starts at 0.
// Outside test play nothing happens. A window closing during it sets scene -1 and returns.
void ShowVariableViewer(bool reset);

// The line of a string variable or system string: its first 32 bytes (never half a character),
// then "(" name ")", cut to 40 half-width columns with "..".
std::string VariableStringLine(const std::string& value, const std::string& name);
