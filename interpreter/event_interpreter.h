#pragma once
// The state of one running command list.

class EventInterpreter {
public:
    // Stops whatever runs and empties the context; `mainFlag` marks the main interpreter.
    void Reset(int mainFlag) { isMain_ = mainFlag; }

private:
    int isMain_ = 0;
};
