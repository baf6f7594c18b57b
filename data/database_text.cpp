#include "data/database_text.h"

#include <array>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/data_file_reader.h"
#include "data/database.h"

namespace {

// Field classes live in a table of this many entries; later fields are neither written nor read.
constexpr int kMaxClassifiedFields = 100;
const char kSignature[] = "\xEF\xBB\xBF";

// slot kind / 1000 of each field: 1 number, 2 text, anything else holds nothing.
std::vector<int> FieldClasses(const Database& database, int t) {
    std::vector<int> classes;
    if (t < 0 || static_cast<size_t>(t) >= database.types.size()) return classes;
    const std::vector<int32_t>& kinds = database.types[t].slotKinds;
    for (size_t i = 0; i < kinds.size() && i < kMaxClassifiedFields; ++i) classes.push_back(kinds[i] / 1000);
    return classes;
}

// Length of the internal code at `i` (0x01, n, n - 1 more bytes), kept inside the text; 1 for
// a 0x01 whose length byte is no code length, so that the byte alone is passed over.
size_t CodeLength(const std::string& text, size_t i, bool& isCode) {
    const unsigned n = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    isCode = n >= 1 && n < 128;
    if (!isCode) return 1;
    return std::min<size_t>(n + 1, text.size() - i);
}

}  // namespace

std::string BuildDatabaseExportText(Database& database, int t, int firstRow, int rowCount) {
    std::string out = kSignature;
    const int fields = database.CountFields(t);
    const std::vector<int> classes = FieldClasses(database, t);
    // A type whose definition lists fewer names than fields writes empty names for the rest.
    const std::vector<std::string>* names =
        fields > 0 && t < static_cast<int>(database.typeDefs.size()) ? &database.typeDefs[t].fieldNames : nullptr;
    for (int i = 0; i < fields; ++i) {
        out += '"';
        if (names && static_cast<size_t>(i) < names->size()) out += (*names)[i];
        out += "\",";
    }
    out += "\r\n";
    for (int64_t row = firstRow; row < static_cast<int64_t>(firstRow) + rowCount; ++row) {
        const int d = static_cast<int>(row);
        for (size_t i = 0; i < classes.size(); ++i) {
            if (classes[i] == 1) {
                out += std::to_string(database.ReadNumber(t, d, static_cast<int>(i)));
                out += ',';
            } else if (classes[i] == 2) {
                out += '"';
                out += database.ReadString(t, d, static_cast<int>(i));
                out += "\",";
            }
        }
        out += "\r\n";
    }
    return out;
}

void ExportDatabaseToFile(Database& database, const std::string& path, int t, int firstRow, int rowCount) {
    WriteFileBytes(path, BuildDatabaseExportText(database, t, firstRow, rowCount));
}

int32_t ParseDatabaseText(Database& database, const std::string& bytes, int t, int firstRow, int rowCount, int apply) {
    // A zero byte ends the text.
    std::string text = bytes.substr(0, bytes.find('\0'));
    size_t start = 0;
    bool utf8 = false;
    // The signature's word is taken: a stray byte that is no UTF-8 stays in its cell as it is,
    // and the other rows are read as they were written.
    if (text.size() >= 3 && text.compare(0, 3, kSignature) == 0) {
        start = 3;
        utf8 = true;
    } else {
        utf8 = IsValidUtf8(text.c_str());
    }
    g_DataFileReader.textIsUtf8 = utf8 ? 1 : 0;

    const size_t headerEnd = text.find('\n', start);
    if (headerEnd == std::string::npos) return 1;
    if (rowCount <= 0) return 0;

    const std::vector<int> classes = FieldClasses(database, t);
    const int32_t typeRows = database.CountRows(t);
    std::string field;
    int state = 0;
    int f = 0;
    // 64 bits: a start row near the top of int plus the lines of a long file must not wrap.
    int64_t d = firstRow;

    auto store = [&]() {
        if (apply == 1 && f >= 0 && static_cast<size_t>(f) < classes.size() && d >= 0 && d < typeRows) {
            const int row = static_cast<int>(d);
            if (classes[f] == 1) {
                database.WriteNumber(t, row, f, ReadLeadingNumber(field));
            } else if (classes[f] == 2) {
                database.WriteString(t, row, f, utf8 ? field : ConvertStoredText(GameLocale, field));
            }
        }
        field.clear();
    };

    bool finished = false;
    int32_t result = 0;
    size_t i = headerEnd + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\x01') {
            bool isCode = false;
            const size_t length = CodeLength(text, i, isCode);
            if (isCode && state != 3) {
                field.append(text, i, length);
                if (state == 0 && apply == 1) state = 2;
            }
            i += length;
            continue;
        }
        bool endOfLine = false;
        if (c == '"') {
            if (state == 0) {
                state = 1;
            } else if (state == 1) {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    store();
                    state = 3;
                }
            }
        } else if (c == ',') {
            if (state == 1) {
                field += ',';
            } else {
                if (state == 0 || state == 2) store();
                ++f;
                state = 0;
            }
        } else if (c == '\n') {
            if (state == 1) {
                field += "\r\n";
            } else {
                if (state == 2) store();
                endOfLine = true;
            }
        } else if (c != '\r') {
            if (state == 0) {
                field += c;
                if (apply == 1) state = 2;
            } else if (state != 3) {
                field += c;
            }
        }
        ++i;
        if (endOfLine) {
            ++d;
            field.clear();
            if (d - firstRow >= rowCount) {
                result = static_cast<int32_t>(d - firstRow);
                finished = true;
                break;
            }
            f = 0;
            state = 0;
        }
    }
    if (!finished) result = static_cast<int32_t>(d - firstRow + 1 - (state == 0 && f == 0 ? 1 : 0));
    return result;
}

int32_t ImportDatabaseFromFile(Database& database, const std::string& path, int t, int firstRow, int rowCount,
                               int apply, bool* failed) {
    if (failed) *failed = false;
    DataFileReader& reader = g_DataFileReader;
    if (!reader.Open(path)) {
        reader.Release();
        ShowErrorBox(true, TranslateMessageUtf8(L"読み込みエラー"),
                     reader.DescribeUnopened(L"データファイル %s がありません", path), DescribeExecutionPoint());
        if (failed) *failed = true;
        return 0;
    }
    const std::string bytes(reader.buffer.begin(), reader.buffer.end());
    const int32_t result = ParseDatabaseText(database, bytes, t, firstRow, rowCount, apply);
    reader.Release();
    return result;
}
