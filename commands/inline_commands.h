/*
 * Declares short commands as direct calls that take just the arguments they use, up to the
 * interpreter and its command; RunPrepareTransition alone gives back a result byte.
 */
#pragma once
// Short commands the dispatcher runs itself, apart from the flow-control ones it keeps inline.
#include <cstdint>

#include "data/event_command.h"

class EventInterpreter;

void RunCloseChoiceWindow();
void RunCloseMessageWindow();
void RunClearDebugText();
void RunSyntheticVoice();
void RunTransitionSettings(EventInterpreter& context, const EventCommand& command);
uint8_t RunPrepareTransition();
void RunReturnToTitle(EventInterpreter& context);
void RunFreezeScreen();
void RunUnfreezeScreen();
void RunReserveEvent(EventInterpreter& context, const EventCommand& command);
// One function stands for both the on and the off command.
void RunMoveDuringEvents(bool on);
void RunChangeTileFlags(EventInterpreter& context, const EventCommand& command);
void RunSwitchTileset(EventInterpreter& context, const EventCommand& command);
void RunScreenShake(EventInterpreter& context, const EventCommand& command);
