#pragma once
// Message boxes. Where no box can be shown (headless), title and text go to standard error
// and a question takes its default answer.
#include <string>

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// `defaultAnswer` is what a headless run answers.
MessageBoxAnswer ShowMessageBox(const std::string& utf8Title, const std::string& utf8Text,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxAnswer defaultAnswer = MessageBoxAnswer::Ok);
