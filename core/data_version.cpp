#include "core/data_version.h"

int GameDataVersion = -1;
