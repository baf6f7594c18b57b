/*
 * Builds the member list of Game_SystemState from a text dump of its layout and proves it against
 * the sizes the compiler gives here. Each dumped line that parses as a direct member gets a size
 * from a table of known types, is placed after the member before it, and must land on the dumped
 * offset. The rounded end must then equal sizeof the record. Any disagreement returns an empty
 * list with the reason in the fault text, which has to be empty on entry.
 */
#include "tests/save/system_state_members.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <utility>

#include "platform/owned_image.h"
#include "core/game_system_state.h"

namespace {

struct TypeSize {
    const char* type;
    size_t size, align;
};

// clang-format off
const TypeSize kTypeSizes[] = {
    {"uint8_t",                 sizeof(uint8_t),          alignof(uint8_t)},
    {"int16_t",                 sizeof(int16_t),          alignof(int16_t)},
    {"int32_t",                 sizeof(int32_t),          alignof(int32_t)},
    {"float",                   sizeof(float),            alignof(float)},
    {"std::string",             sizeof(std::string),      alignof(std::string)},
    {"std::basic_string<char>", sizeof(std::string),      alignof(std::string)},
    {"std::vector<",            sizeof(std::vector<int>), alignof(std::vector<int>)},  // any element type
    {"OwnedImage",              sizeof(OwnedImage),       alignof(OwnedImage)},
    {"ScreenFilterPass",        sizeof(ScreenFilterPass), alignof(ScreenFilterPass)},
};
// clang-format on

// A member of the record itself in clang's layout dump: "      56 |   int32_t[3] choiceSounds", its
// offset, its declared type and its name; the members of members stand further in.
bool ParseMemberLine(const std::string& line, RecordMember& member, size_t& dumpedOffset) {
    // Exactly three spaces after the bar select direct members; deeper ones have more and fail on
    // the non-space that must follow. The type is greedy, so it may contain spaces, and the last
    // word is the name.
    static const std::regex kMember("^ *([0-9]+) \\|   ([^ ].*) ([A-Za-z_][A-Za-z0-9_]*)$");
    std::smatch match;
    if (!std::regex_match(line, match, kMember)) return false;
    dumpedOffset = std::stoul(match[1]);
    member.type = match[2];
    member.name = match[3];
    for (const char* tag : {"struct ", "class "}) {
        if (member.type.rfind(tag, 0) == 0) member.type.erase(0, std::strlen(tag));
    }
    return true;
}

// The size and alignment of a declared type, arrays as their elements times the count.
bool SizeOf(const std::string& type, size_t& size, size_t& align) {
    std::string element = type;
    size_t count = 1;
    // "int32_t[3]" splits into "int32_t" and 3, as stoul stops at the bracket, giving 12 bytes
    // aligned to 4. Only the last dimension is taken off, so "int32_t[2][3]" matches no entry.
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

// The lines of the record's layout from the dump the build made, or a fault.
std::vector<std::string> DumpedLayout(std::string& fault) {
    std::ifstream in(ZANT_SYSTEM_STATE_LAYOUT);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.empty()) fault = std::string("no layout of the record in ") + ZANT_SYSTEM_STATE_LAYOUT;
    // The dump can carry its own failure as a first line; the seven characters of the prefix are
    // cut off and the rest is passed on.
    if (!lines.empty() && lines.front().rfind("fault: ", 0) == 0) fault = lines.front().substr(7);
    return fault.empty() ? lines : std::vector<std::string>();
}

}  // namespace

std::vector<RecordMember> SystemStateMembers(std::string& fault) {
    std::vector<RecordMember> members;
    size_t end = 0, largestAlign = 1;
    for (const std::string& line : DumpedLayout(fault)) {
        RecordMember member;
        size_t dumpedOffset = 0, align = 1;
        if (!ParseMemberLine(line, member, dumpedOffset)) continue;
        if (!SizeOf(member.type, member.size, align)) {
            fault = "the check does not know the size of " + member.type + " (member " + member.name + ")";
            return {};
        }
        // Rounds up to the member's alignment: an end of 13 with alignment 4 gives 16.
        member.offset = (end + align - 1) / align * align;
        if (member.offset != dumpedOffset) {
            fault = "member " + member.name + " lies at byte " + std::to_string(member.offset) +
                    " by the sizes here but at byte " + std::to_string(dumpedOffset) + " in clang's layout";
            return {};
        }
        end = member.offset + member.size;
        largestAlign = std::max(largestAlign, align);
        members.push_back(std::move(member));
    }
    // With a fault from reading the dump the loop ran zero times; going on would replace that
    // message with the size mismatch below.
    if (!fault.empty()) return {};
    // Tail padding counts: an end of 13 with largest alignment 8 makes 16. This also catches a
    // member lost after the last one listed, which no later offset could reveal.
    if ((end + largestAlign - 1) / largestAlign * largestAlign != sizeof(Game_SystemState)) {
        fault =
            "the members listed do not add up to the record's " + std::to_string(sizeof(Game_SystemState)) + " bytes";
        return {};
    }
    return members;
}
