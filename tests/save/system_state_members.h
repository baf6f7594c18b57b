#pragma once
// The members of the state record as the compiler lays them out, read from clang's dump of the
// record, which the build makes whatever compiler builds the tests: a check that the save walk sees
// every member must see a one-byte member that sits in what was padding, which a count of covered
// bytes cannot.
#include <cstddef>
#include <string>
#include <vector>

struct RecordMember {
    std::string name;
    std::string type;  // as the record declares it, e.g. "int16_t[3]"
    size_t offset = 0;
    size_t size = 0;
};

// Every member of Game_SystemState in declaration order, with its bytes. Empty, with `fault`
// saying why, when there is no dump (no clang), or the list does not match the record as this
// compiler lays it out.
std::vector<RecordMember> SystemStateMembers(std::string& fault);
