#pragma once
// Common events: the game-wide command lists of "BasicData/CommonEvent.dat", their list with its
// name index, and the parallel slots that run them beside the game.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/event_command.h"
#include "data/load_result.h"

struct CommonEvent {
    int32_t index = 0;
    std::string name;
    uint8_t trigger = 0x20;  // low 4 bits start type, high 4 bits comparison
    int32_t conditionVariable = 2000000;
    int32_t conditionValue = 0;
    uint8_t extraByte1 = 0;
    uint8_t extraByte2 = 0;
    std::vector<EventCommand> commands{EventCommand()};
    // The fields below are kept so that every event of the file reads through; the player does
    // not interpret them.
    std::vector<uint8_t> section1Bytes{0};
    std::string section1Text;
    std::vector<std::string> section2Texts = std::vector<std::string>(11);
    std::vector<uint8_t> section2Bytes = std::vector<uint8_t>(10, 0);
    std::vector<std::vector<std::string>> section2TextLists = std::vector<std::vector<std::string>>(10);
    std::vector<std::vector<int32_t>> section2NumberLists = std::vector<std::vector<int32_t>>(10);
    std::vector<int32_t> section2Numbers = std::vector<int32_t>(5, 0);
    std::array<std::string, 100> section3Texts;
    int32_t section3Number = 0;
    std::string section4Text;
    int32_t returnValueSlot = -1;  // common self variable holding the return value; -1 none
    std::string section5Text;

    // Reads one event record at the data-file reader's cursor. False when it is unreadable.
    bool Read();
    bool operator==(const CommonEvent&) const = default;
};

// Start types (low 4 bits of trigger).
constexpr int kCommonStartNone = 0;
constexpr int kCommonStartAutorun = 1;
constexpr int kCommonStartParallelIf = 2;
constexpr int kCommonStartParallel = 3;

// Closing bytes of the record's sections.
constexpr uint8_t kCommonEventEnd1 = 0x8E;
constexpr uint8_t kCommonEventSection2 = 0x8F;
constexpr uint8_t kCommonEventSection3 = 0x90;
constexpr uint8_t kCommonEventSection4 = 0x91;
constexpr uint8_t kCommonEventSection5 = 0x92;

// Format words of an appended common-event file.
constexpr uint32_t kAppendedCommonEventsCodePage = 0x030C386C;
constexpr uint32_t kAppendedCommonEventsUtf8 = 0x030C386D;

std::vector<CommonEvent> MakeCommonEventList();
void ResizeCommonEventList(std::vector<CommonEvent>& list, int32_t count);
// Reads DataFolderName + fileName into `list`. kLoadRead, kLoadRefused (also when missing) or
// kLoadFatal (broken).
[[nodiscard]] int32_t LoadCommonEventFile(std::vector<CommonEvent>& list, const std::string& fileName);
// Events of the appended file at `path` go to CommonEventList from startIndex on. The number
// read, or -1 when the file is missing or not of this kind.
int32_t LoadAppendedCommonEvents(const std::string& path, int32_t startIndex);
// name -> position for every named event of CommonEventList; a later name replaces an earlier.
void RebuildCommonEventNameIndex();

// Whether the comparison of a trigger's high 4 bits holds for v and c.
bool CommonConditionHolds(uint8_t trigger, int32_t v, int32_t c);
