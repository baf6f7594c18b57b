/*
 * Describes a chain of interpreter contexts as text, by walking parent pointers up or first
 * children down. Entry writes one context, and DescribeCallers reuses the upward walk from the
 * parent.
 */
#include "interpreter/call_chain.h"

#include <cstdio>

#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"

namespace {

std::string Entry(const EventInterpreter& context) {
    bool hasEvent = context.eventId != -1;
    bool hasCommon = context.commonId != -1;
    // A caller stands one past the call command that started its child.
    int line = context.children.empty() ? context.line : context.line - 1;
    // snprintf cuts an entry that is too long instead of writing past the end.
    char entry[260];
    std::snprintf(entry, sizeof entry, "%s%s%s%s%s line%d", hasEvent ? "Ev" : "",
                  hasEvent ? IntToTextRing(context.eventId) : "", hasEvent ? " " : "", hasCommon ? "Common" : "",
                  hasCommon ? IntToTextRing(context.commonId) : "", line);
    return entry;
}

}  // namespace

std::string DescribeCallChain(const EventInterpreter* context, uint8_t innermostFirst) {
    if (context == nullptr) return std::string();
    std::string text;
    if (innermostFirst) {
        for (const EventInterpreter* c = context; c != nullptr; c = c->parent) {
            if (c != context) text += " <- \r\n";
            text += Entry(*c);
        }
        return text;
    }
    const EventInterpreter* root = context;
    while (root->parent != nullptr) root = root->parent;
    text = Entry(*root);
    // Follows the first child at each level, until a context has none.
    for (const EventInterpreter* c = root; !c->children.empty();) {
        c = &c->children.front();
        text += " -> \r\n" + Entry(*c);
    }
    return text;
}

std::string DescribeCallers(const EventInterpreter* context) {
    // A root's parent is null, which gives the empty text.
    return context == nullptr ? std::string() : DescribeCallChain(context->parent, 1);
}
