#pragma once
// Command lists built in C++ and run by a real context against the small game of the variable
// store's fixture, with five common events.
#include <initializer_list>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "variables_fixture.h"

// Normal variable n and string variable n.
inline int32_t Var(int n) { return 2000000 + n; }
inline int32_t Str(int n) { return 3000000 + n; }

// A backslash as string variables hold it: escaped, so that text codes pass it by.
inline const std::string kBs = "\x01\x02\x01";

// An interface message in the current language.
inline std::string Tr(const wchar_t* text) { return TranslateMessageUtf8(text); }

inline EventCommand Cmd(int32_t code, std::initializer_list<int32_t> args = {}, int indent = 0,
                        std::vector<std::string> texts = {}) {
    EventCommand command;
    command.args = {code};
    command.args.insert(command.args.end(), args.begin(), args.end());
    command.indent = static_cast<int8_t>(indent);
    command.texts = std::move(texts);
    return command;
}

// Variable operation: target assign= left calc right.
inline EventCommand Op(int32_t target, int32_t left, int32_t right, int assign, int calc, int32_t options = 0,
                       int indent = 0) {
    return Cmd(kCodeVariableOperation, {target, left, right, options | (assign << 8) | (calc << 12)}, indent);
}

// One-comparison variable condition.
inline EventCommand If(int32_t left, int32_t right, int op, int indent = 0, int32_t flags = 0) {
    return Cmd(kCodeVariableCondition, {1, left, right, op | flags}, indent);
}

// The loaders end every list with code -1.
inline std::vector<EventCommand> WithEnd(std::vector<EventCommand> list) {
    list.push_back(Cmd(kCodeListEnd));
    return list;
}

class InterpreterTest : public VariableStoreTest {
protected:
    void SetUp() override {
        VariableStoreTest::SetUp();
        g_DataState.commonEvents.assign(5, CommonEvent());
        for (int i = 0; i < 5; ++i) g_DataState.commonEvents[i].index = i;
        g_InterpreterState.variables = Game_Variables();
        g_CoreState.runtime.request.loadedThisFrame = 0;
        g_UpdateDivider = 1;
    }

    int32_t Get(int n) { return g_InterpreterState.variables.GetNumber(Var(n)); }
    void Set(int n, int32_t value) { g_InterpreterState.variables.SetNumber(Var(n), value); }

    // Starts `list` (an end is added) on `context` as its own list.
    void Start(EventInterpreter& context, std::vector<EventCommand> list) {
        context.ownList = WithEnd(std::move(list));
        context.StartList(&context.ownList);
    }

    // One frame's run of the context.
    void Frame(EventInterpreter& context) {
        g_CoreState.runtime.commandCounter = 0;
        context.Run();
    }
};
