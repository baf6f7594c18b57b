#include "tests/save/system_state_members.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/owned_image.h"
#include "core/game_system_state.h"

#if defined(__clang__)
namespace {

struct TypeSize {
    const char* type;
    size_t size, align;
};

// clang-format off
const TypeSize kTypeSizes[] = {
    {"uint8_t",          sizeof(uint8_t),          alignof(uint8_t)},
    {"int16_t",          sizeof(int16_t),          alignof(int16_t)},
    {"int32_t",          sizeof(int32_t),          alignof(int32_t)},
    {"float",            sizeof(float),            alignof(float)},
    {"std::string",      sizeof(std::string),      alignof(std::string)},
    {"std::vector<",     sizeof(std::vector<int>), alignof(std::vector<int>)},  // any element type
    {"OwnedImage",       sizeof(OwnedImage),       alignof(OwnedImage)},
    {"ScreenFilterPass", sizeof(ScreenFilterPass), alignof(ScreenFilterPass)},
};
// clang-format on

std::vector<std::string>* g_dumpLines = nullptr;

int KeepDumpLine(const char* format, ...) {
    g_dumpLines->emplace_back(format);
    return 0;
}

// "int16_t[3] screenTone : " gives the type and the name; nested members' lines are indented.
bool ParseMemberLine(const std::string& line, RecordMember& member) {
    const std::string end = " : ";
    if (line.empty() || line[0] == ' ' || line.size() < end.size() ||
        line.compare(line.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string declaration = line.substr(0, line.size() - end.size());
    const size_t space = declaration.rfind(' ');
    if (space == std::string::npos) return false;
    member.name = declaration.substr(space + 1);
    member.type = declaration.substr(0, space);
    for (const char* tag : {"struct ", "class "}) {
        if (member.type.rfind(tag, 0) == 0) member.type.erase(0, std::strlen(tag));
    }
    return true;
}

// The size and alignment of a declared type, arrays as their elements times the count.
bool SizeOf(const std::string& type, size_t& size, size_t& align) {
    std::string element = type;
    size_t count = 1;
    if (!type.empty() && type.back() == ']') {
        const size_t open = type.rfind('[');
        if (open == std::string::npos) return false;
        count = std::stoul(type.substr(open + 1));
        element = type.substr(0, open);
    }
    for (const TypeSize& known : kTypeSizes) {
        const std::string name = known.type;
        const bool prefix = name.back() == '<';
        if (prefix ? element.rfind(name, 0) == 0 : element == name) {
            size = known.size * count;
            align = known.align;
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<RecordMember> SystemStateMembers(std::string& fault) {
    Game_SystemState record;
    std::vector<std::string> lines;
    g_dumpLines = &lines;
    __builtin_dump_struct(&record, &KeepDumpLine);
    g_dumpLines = nullptr;
    std::vector<RecordMember> members;
    size_t end = 0, largestAlign = 1;
    for (const std::string& line : lines) {
        RecordMember member;
        if (!ParseMemberLine(line, member)) continue;
        size_t align = 1;
        if (!SizeOf(member.type, member.size, align)) {
            fault = "the check does not know the size of " + member.type + " (member " + member.name + ")";
            return {};
        }
        member.offset = (end + align - 1) / align * align;
        end = member.offset + member.size;
        largestAlign = std::max(largestAlign, align);
        members.push_back(std::move(member));
    }
    if ((end + largestAlign - 1) / largestAlign * largestAlign != sizeof(Game_SystemState)) {
        fault =
            "the members listed do not add up to the record's " + std::to_string(sizeof(Game_SystemState)) + " bytes";
        return {};
    }
    return members;
}
#else
std::vector<RecordMember> SystemStateMembers(std::string& fault) {
    fault = "only clang lists a record's members";
    return {};
}
#endif
