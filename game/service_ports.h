#pragma once
// Installs what the lower layers reach through ports: the ordered shutdown and the error
// report's save flush and function keys. Called once at start-up; calling it again is harmless.
void InstallServicePorts();
