// The command table against the codes the interpreter knows, and the dispatcher's lookup of it.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Every `constexpr int32_t kName = value;` of the command-code header, by name.
std::map<std::string, int32_t> NamedCodes() {
    std::ifstream file(std::string(ZANT_SOURCE_DIR) + "/interpreter/command_codes.h");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    std::map<std::string, int32_t> codes;
    const std::regex definition(R"(constexpr int32_t (k\w+) = (-?\d+);)");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), definition); it != std::sregex_iterator(); ++it) {
        codes[(*it)[1]] = std::stoi((*it)[2]);
    }
    return codes;
}

int RowsOf(int32_t code) {
    int rows = 0;
    for (const CommandRow& row : CommandTable()) rows += row.code == code ? 1 : 0;
    return rows;
}

TEST(CommandTable, EveryNamedCodeHasExactlyOneRowAndEveryRowANamedCode) {
    const std::map<std::string, int32_t> codes = NamedCodes();
    ASSERT_GT(codes.size(), 80u);  // the header was read
    for (const auto& [name, code] : codes) EXPECT_EQ(RowsOf(code), 1) << name;

    // A row is a named code or a form inside a named range (kXFirst .. kXLast).
    for (const CommandRow& row : CommandTable()) {
        EXPECT_NE(row.handler, nullptr) << row.code;
        bool named = false;
        for (const auto& [name, code] : codes) {
            const size_t first = name.rfind("First");
            if (code == row.code) named = true;
            if (first != std::string::npos && first + 5 == name.size()) {
                const auto last = codes.find(name.substr(0, first) + "Last");
                if (last != codes.end() && row.code >= code && row.code <= last->second) named = true;
            }
        }
        EXPECT_TRUE(named) << row.code;
    }
}

TEST(CommandTable, TheDispatcherFindsEveryRowAndNothingForOtherCodes) {
    InstallCommandTable(CommandTable());
    for (const CommandRow& row : CommandTable()) EXPECT_EQ(FindCommandHandler(row.code), row.handler) << row.code;
    for (int32_t code : {0, 1, 100, 108, 1000, 1001, 1003, 10000, 111007, 210003, 210042, 250102, 498002, 123456,
                         INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(FindCommandHandler(code), nullptr) << code;
    }
}

}  // namespace
