#pragma once
// A notice or an error report that waits for the player's answer. The function keys it passes
// on still act inside it, but no other wait opens there: a held PrintScreen would otherwise take
// a screenshot inside its own notice's wait, whose notice would do the same, until the stack
// ran out.

// Marks a wait for an answer for as long as it lives.
class AnswerWait {
public:
    AnswerWait();
    ~AnswerWait();
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;
};

// Whether a notice or a report is waiting for the player now.
bool WaitingForAnswer();
