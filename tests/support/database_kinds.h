#pragma once
// The three databases as the database commands number them.
enum DatabaseKind { kVariableDb = 0, kSystemDb = 1, kUserDb = 2 };
