#pragma once
// Installs what the lower layers reach through ports: the event-command handlers, the
// interpreter's links, the ordered shutdown and the error report's calls. Called once at start-up; calling it again is harmless.
void InstallServicePorts();

// The interpreter's links to the map world and the other services (game/interpreter_links.cpp,
// game/variable_links.cpp).
void InstallInterpreterLinks();
void InstallVariableLinks();
