#include "save/save_manager.h"

SaveManager g_SaveManager;
