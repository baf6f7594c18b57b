/*
 * Defines the published addresses of both windows, null at first.
 */
#include "screen/message_windows.h"

MessageWindow* g_MessageWindow = nullptr;
ChoiceWindow* g_ChoiceWindow = nullptr;
