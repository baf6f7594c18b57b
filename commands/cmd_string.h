#pragma once
// The file, folder and query operations of the string operation command. Each takes the
// command's expanded source text; false means the command ends without storing anything.
#include <string>

class EventInterpreter;

// Operation 0x500: a query token's answer, or the text of a file ("<NoFile>" when missing).
// `encoding`: 0 detect, 1 UTF-8, 2 the game's code page.
bool ReadTextFileOrQuery(EventInterpreter& context, const std::string& source, int encoding, std::string& result);
// Operation 0x600: writes `content` into the file `name` below the game folder (always ends).
void WriteTextFileOperation(const std::string& name, const std::string& content, int encoding);
// Operation 0x700: the entries of a folder below the game folder, one per line; "<<ERROR>>".
// False (after the report) when the names pass the text bound, or the window was closed.
bool ListFolderOperation(const std::string& source, std::string& result);
// Operation 0xE00: Base64 of a file's bytes ("<NoFile>" when missing).
bool Base64OfFileOperation(const std::string& source, std::string& result);
