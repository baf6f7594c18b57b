#pragma once
// Installs what the lower layers reach through ports: the event-command table, the variable
// store's and the contexts' ports, and the error report's and the function keys' calls. Called
// once at start-up; calling it again is harmless.
void InstallServicePorts();
