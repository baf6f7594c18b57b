#include "interpreter/main_interpreter.h"

namespace {

EventInterpreter FreshMainInterpreter() {
    EventInterpreter main;
    main.Reset(1);
    return main;
}

}  // namespace

EventInterpreter g_MainInterpreter = FreshMainInterpreter();

void RebuildMainInterpreter() { g_MainInterpreter = FreshMainInterpreter(); }
