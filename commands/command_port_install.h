#pragma once
// Fills the dispatcher's table of handlers with the handlers of this folder.
void InstallCommandHandlers();
