#pragma once
// The variables the store does not hold itself: the system values (9,000,000 + n), the
// characters' properties (9,100,000-9,189,999) and the system strings (9,900,000 + n). What
// they read and change (the map, sound, windows, the download) sits above the interpreter, so
// the game installs the entries at start-up.
#include <cstdint>
#include <string>

struct Game_Variables;

struct VariablePort {
    // A system value (of `store`'s state record) or a property.
    int32_t (*readNumber)(Game_Variables& store, int32_t id) = nullptr;
    void (*writeNumber)(Game_Variables& store, int32_t id, int32_t value) = nullptr;
    // A system string or a character's graphic; false when the ID names nothing.
    bool (*readText)(int32_t id, std::string& text) = nullptr;
    void (*writeText)(int32_t id, std::string text) = nullptr;
    // Self variables are kept per map; the current map's ID, -1 while none is loaded.
    int32_t (*currentMapId)() = nullptr;
};
extern VariablePort g_VariablePort;
