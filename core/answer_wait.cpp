#include "core/answer_wait.h"

namespace {

// process-wide: the waits of the one game window, nested only through the function keys.
int g_AnswerWaits = 0;

}  // namespace

AnswerWait::AnswerWait() { ++g_AnswerWaits; }

AnswerWait::~AnswerWait() { --g_AnswerWaits; }

bool WaitingForAnswer() { return g_AnswerWaits > 0; }
