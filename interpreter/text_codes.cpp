// Text-code expansion. One pass scans the text into a list of code positions, then processes
// them from the last to the first: an inner code is replaced before the code around it reads its
// number, and earlier positions stay valid. Every replacement happens at the front of the
// processed part, which keeps a pass linear however many codes a text holds.
#include "interpreter/text_codes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/long_work.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/context_port.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/variable_id.h"

const char kBackslashToken[4] = {'\x01', '\x02', '\x01', '\0'};

namespace {

enum class Code {
    // Value codes.
    V,
    V1,
    V2,
    V3,
    V4,
    V5,
    V6,
    V7,
    V8,
    V9,
    S,
    Self,
    CSelf,
    Sys,
    SysS,
    UDb,
    CDb,
    SDb,
    Pic,
    // Display codes with a number.
    Color,
    FontSize,
    Margin,
    Minus,
    Speed,
    Font,
    Space,
    Icon,
    MoveX,
    MoveY,
    AddX,
    AddY,
    IconS,
    ColorE,
    WaitE,
    ColorS,
    IconSize,
    BaseX,
    FontPlus,
    // Display codes without a number; the last three open a bracket the text engine reads.
    E,
    N,
    Less,
    Greater,
    Dot,
    Bang,
    Caret,
    APlus,
    AMinus,
    ShadowOn,
    ShadowOff,
    Ruby,
    Image,
    ImageS,
    // Entries that are no named code.
    CarriageReturn,
    AlignLeft,
    AlignCenter,
    AlignRight,
    DoubleBackslash,
    LoneBackslash,
};

struct CodeName {
    const char* name;  // after the backslash
    Code code;
    const wchar_t* missingBracket;  // report when the "]" is missing
};

// Every name a backslash may start. No name is a prefix of another, so the order is free.
const CodeName kCodeNames[] = {
    {"v[", Code::V, L"エラー：\\v[の「]」が見つかりません"},
    {"v1[", Code::V1, L"エラー：\\v?の「]」が見つかりません"},
    {"v2[", Code::V2, L"エラー：\\v?の「]」が見つかりません"},
    {"v3[", Code::V3, L"エラー：\\v?の「]」が見つかりません"},
    {"v4[", Code::V4, L"エラー：\\v?の「]」が見つかりません"},
    {"v5[", Code::V5, L"エラー：\\v?の「]」が見つかりません"},
    {"v6[", Code::V6, L"エラー：\\v?の「]」が見つかりません"},
    {"v7[", Code::V7, L"エラー：\\v?の「]」が見つかりません"},
    {"v8[", Code::V8, L"エラー：\\v?の「]」が見つかりません"},
    {"v9[", Code::V9, L"エラー：\\v?の「]」が見つかりません"},
    {"s[", Code::S, L"エラー：\\sの「]」が見つかりません"},
    {"sdb[", Code::SDb, L"エラー：\\?dbの「]」が見つかりません"},
    {"self[", Code::Self, L"エラー：\\selfの「]」が見つかりません"},
    {"sys[", Code::Sys, L"エラー：\\sysの「]」が見つかりません"},
    {"sysS[", Code::SysS, L"エラー：\\sysSの「]」が見つかりません"},
    {"sp[", Code::Speed, L"エラー：\\spの「]」が見つかりません"},
    {"space[", Code::Space, L"エラー：\\spaceの「]」が見つかりません"},
    {"sh+", Code::ShadowOn, nullptr},
    {"sh-", Code::ShadowOff, nullptr},
    {"cself[", Code::CSelf, L"エラー：\\cselfの「]」が見つかりません"},
    {"cdb[", Code::CDb, L"エラー：\\?dbの「]」が見つかりません"},
    {"c[", Code::Color, L"エラー：\\cの「]」が見つかりません"},
    {"cE[", Code::ColorE, L"エラー：\\cE[の「]」が見つかりません"},
    {"cS[", Code::ColorS, L"エラー：\\cS[の「]」が見つかりません"},
    {"udb[", Code::UDb, L"エラー：\\?dbの「]」が見つかりません"},
    {"f[", Code::FontSize, L"エラー：\\fの「]」が見つかりません"},
    {"font[", Code::Font, L"エラー：\\fontの「]」が見つかりません"},
    {"f+[", Code::FontPlus, L"エラー：\\f+[の「]」が見つかりません"},
    {"m[", Code::Margin, L"エラー：\\mの「]」が見つかりません"},
    {"mx[", Code::MoveX, L"エラー：\\mxの「]」が見つかりません"},
    {"my[", Code::MoveY, L"エラー：\\myの「]」が見つかりません"},
    {"i[", Code::Icon, L"エラー：\\iの「]」が見つかりません"},
    {"img[", Code::Image, nullptr},
    {"iS[", Code::IconS, L"エラー：\\iの「]」が見つかりません"},
    {"imgS[", Code::ImageS, nullptr},
    {"isize[", Code::IconSize, L"エラー：\\isize[の「]」が見つかりません"},
    {"ax[", Code::AddX, L"エラー：\\axの「]」が見つかりません"},
    {"ay[", Code::AddY, L"エラー：\\ayの「]」が見つかりません"},
    {"bx[", Code::BaseX, L"エラー：\\bx[の「]」が見つかりません"},
    {"wE[", Code::WaitE, L"エラー：\\wE[の「]」が見つかりません"},
    {"pic[", Code::Pic, L"エラー：\\pic[の「]」が見つかりません"},
    {"A+", Code::APlus, nullptr},
    {"A-", Code::AMinus, nullptr},
    {"E", Code::E, nullptr},
    {"N", Code::N, nullptr},
    {"-[", Code::Minus, L"エラー：\\-の「]」が見つかりません"},
    {"r[", Code::Ruby, nullptr},
    {">", Code::Greater, nullptr},
    {"<", Code::Less, nullptr},
    {".", Code::Dot, nullptr},
    {"!", Code::Bang, nullptr},
    {"^", Code::Caret, nullptr},
};

bool IsValueCode(Code code) { return code <= Code::Pic; }
bool IsDatabaseCode(Code code) { return code == Code::UDb || code == Code::CDb || code == Code::SDb; }

// The token of each code without a number.
uint8_t PlainToken(Code code) {
    switch (code) {
        case Code::E: return kTokenE;
        case Code::N: return kTokenN;
        case Code::Less: return kTokenLess;
        case Code::Greater: return kTokenGreater;
        case Code::Dot: return kTokenDot;
        case Code::Bang: return kTokenBang;
        case Code::Caret: return kTokenCaret;
        case Code::APlus: return kTokenAPlus;
        case Code::AMinus: return kTokenAMinus;
        case Code::ShadowOn: return kTokenShadowOn;
        case Code::ShadowOff: return kTokenShadowOff;
        case Code::Ruby: return kTokenRuby;
        case Code::Image: return kTokenImage;
        case Code::ImageS: return kTokenImageS;
        case Code::AlignLeft: return kTokenAlignLeft;
        case Code::AlignCenter: return kTokenAlignCenter;
        case Code::AlignRight: return kTokenAlignRight;
        default: return kTokenBackslash;
    }
}

struct Entry {
    size_t position;
    Code code;
    size_t nameLength;  // bytes of the source from the backslash through the name
};

size_t Utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    return 1;
}

int32_t SaturatedId(int64_t id) { return static_cast<int32_t>(std::clamp<int64_t>(id, INT32_MIN, INT32_MAX)); }

// The bytes that stop a run of plain ASCII text: the starts of tokens and codes and every
// byte of a longer character.
const char* RunStops() {
    static const std::string stops = [] {
        std::string bytes = "\x01\r<\\";
        for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += static_cast<char>(byte);
        return bytes;
    }();
    return stops.c_str();
}

// One pass's list of codes in text order; cut short by a close (the game ends).
std::vector<Entry> Scan(const std::string& text, bool variablesOnly) {
    std::vector<Entry> entries;
    const bool display = !variablesOnly;
    const size_t size = text.size();
    size_t p = 0;
    LongWorkCheck mustStop;
    while (p < size && !mustStop.MustStop()) {
        // Runs of plain text, most of a long one, are passed in one library call (which also
        // stops at a zero byte, then taken as plain text below).
        p += std::strcspn(text.c_str() + p, RunStops());
        if (p >= size) break;
        const char c = text[p];
        if (c == '\x01') {
            p += p + 1 < size ? static_cast<uint8_t>(text[p + 1]) + 1u : 1u;
            continue;
        }
        if (c == '\r') {
            if (display) entries.push_back({p, Code::CarriageReturn, 1});
            ++p;
            continue;
        }
        if (c == '<' && p + 2 < size && text[p + 2] == '>' &&
            (text[p + 1] == 'L' || text[p + 1] == 'C' || text[p + 1] == 'R')) {
            Code align = text[p + 1] == 'L'   ? Code::AlignLeft
                         : text[p + 1] == 'C' ? Code::AlignCenter
                                              : Code::AlignRight;
            if (display) entries.push_back({p, align, 3});
            p += 3;
            continue;
        }
        if (c != '\\') {
            p += Utf8Length(static_cast<uint8_t>(c));
            continue;
        }
        if (p + 1 < size && text[p + 1] == '\\') {
            if (display) entries.push_back({p, Code::DoubleBackslash, 2});
            p += 2;
            continue;
        }
        const char next = p + 1 < size ? text[p + 1] : '\0';
        bool startsName = false;
        const CodeName* match = nullptr;
        for (const CodeName& name : kCodeNames) {
            if (name.name[0] != next) continue;
            startsName = true;
            const size_t length = std::char_traits<char>::length(name.name);
            if (text.compare(p + 1, length, name.name) != 0) continue;
            // "\v[" and "\pic[" want something after the bracket.
            const bool wantsMore = name.code == Code::Pic || (name.code >= Code::V && name.code <= Code::V9);
            if (wantsMore && p + 1 + length >= size) continue;
            match = &name;
            break;
        }
        if (match) {
            const size_t length = std::char_traits<char>::length(match->name);
            const bool value = IsValueCode(match->code) && match->code != Code::Pic;
            if (value || display) entries.push_back({p, match->code, length + 1});
            p += length + 1;
        } else if (startsName && p + 1 < size) {
            ++p;  // an unfinished name stays plain text
        } else {
            if (display) entries.push_back({p, Code::LoneBackslash, 1});
            ++p;
        }
    }
    return entries;
}

// The processed end of the text as a stack of pieces, the front piece last: every change happens
// at the front, and texts of tens of megabytes (the pass's own text, a variable's value) are
// viewed or moved, never copied, until the pass takes the whole. Each piece knows the first "]"
// of itself and of the pieces behind it, counted from the far end so that it survives every
// change at the front.
class ProcessedTail {
public:
    size_t size() const { return size_; }
    char at(size_t i) const {
        for (auto piece = pieces_.rbegin();; ++piece) {
            if (i < piece->size()) return piece->data()[i];
            i -= piece->size();
        }
    }
    // A view of bytes that outlive the pass.
    void Prepend(const char* bytes, size_t count) { Push(Piece{std::string(), bytes, 0, count}); }
    void Prepend(std::string text) {
        const size_t count = text.size();
        Push(Piece{std::move(text), nullptr, 0, count});
    }
    void DropFront(size_t count) {
        while (count > 0 && !pieces_.empty()) {
            Piece& front = pieces_.back();
            const size_t dropped = std::min(count, front.size());
            front.begin += dropped;
            size_ -= dropped;
            count -= dropped;
            if (front.size() == 0) {
                pieces_.pop_back();
            } else if (front.ownBracket < front.begin) {
                FindBracket(pieces_.size() - 1);
            }
        }
    }
    void Replace(size_t count, std::string with) {
        DropFront(count);
        Prepend(std::move(with));
    }
    // Position of the first "]", or npos.
    size_t FirstBracket() const {
        if (pieces_.empty() || pieces_.back().nearestBracket == std::string::npos) return std::string::npos;
        return size_ - 1 - pieces_.back().nearestBracket;
    }
    int32_t Number(size_t from) const {
        return ReadLeadingNumber([this](size_t i) { return at(i); }, from, size());
    }
    std::string Take() {
        std::string text;
        if (pieces_.size() == 1 && !pieces_[0].view && pieces_[0].begin == 0) {
            text = std::move(pieces_[0].owned);  // a single value: moved, not copied
        } else {
            text.reserve(size_);
            for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece)
                text.append(piece->data(), piece->size());
        }
        pieces_.clear();
        size_ = 0;
        return text;
    }

private:
    struct Piece {
        std::string owned;
        const char* view;  // the bytes when not owned
        size_t begin, end;
        size_t ownBracket = std::string::npos;      // index of its first "]" at or after begin
        size_t nearestBracket = std::string::npos;  // far-end place of the first "]" here or behind
        size_t base = 0;                            // bytes behind it
        const char* data() const { return (view ? view : owned.data()) + begin; }
        size_t size() const { return end - begin; }
    };

    void Push(Piece piece) {
        if (piece.size() == 0) return;
        piece.base = size_;
        size_ += piece.size();
        pieces_.push_back(std::move(piece));
        FindBracket(pieces_.size() - 1);
    }
    void FindBracket(size_t index) {
        Piece& piece = pieces_[index];
        const void* found = std::memchr(piece.data(), ']', piece.size());
        if (found) {
            piece.ownBracket = piece.begin + static_cast<size_t>(static_cast<const char*>(found) - piece.data());
            piece.nearestBracket = piece.base + piece.end - 1 - piece.ownBracket;
        } else {
            piece.ownBracket = std::string::npos;
            piece.nearestBracket = index > 0 ? pieces_[index - 1].nearestBracket : std::string::npos;
        }
    }

    std::vector<Piece> pieces_;
    size_t size_ = 0;
};

std::string Translated(const wchar_t* key) { return TranslateMessageUtf8(key); }

void Report(const std::string& line1, const std::string& line2, const std::string& line3) {
    ShowErrorBox(true, line1, line2, line3);
}

std::string Token(uint8_t code, std::initializer_list<uint8_t> arguments) {
    std::string token;
    token += '\x01';
    token += static_cast<char>(arguments.size() + 2);
    token += static_cast<char>(code);
    for (uint8_t a : arguments) token += static_cast<char>(a);
    return token;
}

constexpr uint8_t kFiller = 1;

uint8_t Digit(int64_t v) { return static_cast<uint8_t>(v % 64 + 14); }

std::string TwoDigitToken(uint8_t code, int64_t v, bool filler) {
    const uint8_t high = static_cast<uint8_t>(v / 64 + 14);
    return filler ? Token(code, {high, Digit(v), kFiller}) : Token(code, {high, Digit(v)});
}

std::string ThreeDigitToken(uint8_t code, int64_t v, bool filler) {
    const uint8_t d2 = static_cast<uint8_t>(v / 4096 + 14);
    const uint8_t d1 = Digit(v / 64);
    return filler ? Token(code, {d2, d1, Digit(v), kFiller}) : Token(code, {d2, d1, Digit(v)});
}

Database& DatabaseOf(Code code) {
    if (code == Code::UDb) return g_DataState.userDatabase;
    if (code == Code::CDb) return g_DataState.variableDatabase;
    return g_DataState.systemDatabase;
}

int32_t DatabaseBase(Code code) {
    if (code == Code::UDb) return kUserDbBase;
    if (code == Code::CDb) return kVariableDbBase;
    return kSystemDbBase;
}

struct Expander {
    int eventId;
    int commonId;
    int mapId;
    int passLimit = 1;
    // Set once a value was left out at the bound: the values of the codes before it are
    // left out unbuilt, so that thousands of huge ones cost nothing.
    bool reportedTooLong = false;

    // A value that would make the text pass the string bound in place of the code's first
    // `replaced` bytes is left out (reported once).
    std::string WithinBound(const ProcessedTail& tail, size_t replaced, std::string value) {
        const size_t length = tail.size() - std::min(replaced, tail.size()) + value.size();
        if (length <= kMaxStringBytes) return value;
        if (!reportedTooLong) ReportStringTooLong(length);
        reportedTooLong = true;
        return std::string();
    }

    // The value or token of a numbered display code, or the value text of a value code.
    std::string ValueText(Code code, int32_t n) {
        const int64_t v = n;
        switch (code) {
            case Code::V: return std::to_string(g_InterpreterState.variables.GetNumber(SaturatedId(kNumberedBase + v)));
            case Code::S: return g_InterpreterState.variables.GetString(SaturatedId(kStringBase + v));
            case Code::Self:
                g_InterpreterState.variables.mapIdOverride = mapId;
                return std::to_string(
                    g_InterpreterState.variables.GetNumber(SaturatedId(kSelfVariableBase + int64_t{eventId} * 10 + v)));
            case Code::CSelf: {
                const int32_t id = SaturatedId(kCommonSelfBase + int64_t{commonId} * 100 + v);
                if (n >= 5 && n <= 9) return g_InterpreterState.variables.GetString(id);
                return std::to_string(g_InterpreterState.variables.GetNumber(id));
            }
            case Code::Sys:
                return std::to_string(g_InterpreterState.variables.GetNumber(SaturatedId(kSystemValueBase + v)));
            case Code::SysS: return g_InterpreterState.variables.GetString(SaturatedId(kSystemStringBase + v));
            case Code::Pic: return g_ContextPort.pictureFileName(n);
            default: {
                const int k = static_cast<int>(code) - static_cast<int>(Code::V);  // \v1[ .. \v9[
                return std::to_string(
                    g_InterpreterState.variables.GetNumber(SaturatedId(kNumberedBase + int64_t{k} * 100000 + v)));
            }
        }
    }

    std::string DisplayToken(Code code, int32_t n) {
        const int64_t v = n;
        switch (code) {
            case Code::Color: return ThreeDigitToken(kTokenColor, std::clamp<int64_t>(v, 0, 9999), true);
            case Code::FontSize: return TwoDigitToken(kTokenFontSize, std::clamp<int64_t>(v, 2, 999), true);
            case Code::Margin:
                return TwoDigitToken(kTokenMargin, std::clamp<int64_t>(v, 1, std::max(1, g_ScreenWidth)), true);
            case Code::Minus:
                if (g_IsTestPlay && (v < -100 || v > 100)) {
                    Report(Translated(L"エラー：\\-の数値が-100～100の範囲を超えています"), std::to_string(n),
                           DescribeExecutionPoint());
                }
                return Token(kTokenLetterSpacing, {static_cast<uint8_t>(std::clamp<int64_t>(v, -100, 100) + 120)});
            case Code::Speed: return ThreeDigitToken(kTokenSpeed, v <= 0 ? 65535 : std::min<int64_t>(v, 60000), true);
            case Code::Font:
                if (v < 0 || v > 3) Report(Translated(L"エラー：\\fontの[ ]内の値が0～3の範囲を超えています"), "", "");
                return Token(kTokenFontFace, {static_cast<uint8_t>(v + 14), kFiller});
            case Code::Space: return TwoDigitToken(kTokenSpace, std::clamp<int64_t>(v + 1000, 0, 2000), false);
            case Code::Icon: return ThreeDigitToken(kTokenIcon, std::clamp<int64_t>(v, 0, 9999), false);
            case Code::IconS: return ThreeDigitToken(kTokenIconS, std::clamp<int64_t>(v, 0, 9999), false);
            case Code::IconSize: return ThreeDigitToken(kTokenIconSize, std::clamp<int64_t>(v, 0, 999), false);
            case Code::ColorE: return ThreeDigitToken(kTokenColorE, std::clamp<int64_t>(v, -1, 9999) + 1, false);
            case Code::ColorS: return ThreeDigitToken(kTokenColorS, std::clamp<int64_t>(v, -1, 9999) + 1, false);
            case Code::WaitE: return TwoDigitToken(kTokenWaitE, std::clamp<int64_t>(v, 1, 5), true);
            case Code::MoveX: return TwoDigitToken(kTokenMoveX, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            case Code::MoveY: return TwoDigitToken(kTokenMoveY, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            case Code::AddX: return TwoDigitToken(kTokenAddX, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            case Code::AddY: return TwoDigitToken(kTokenAddY, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            case Code::BaseX: return TwoDigitToken(kTokenBaseX, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            case Code::FontPlus: return TwoDigitToken(kTokenFontPlus, std::clamp<int64_t>(v + 5000, 0, 10000), true);
            default: return std::string();
        }
    }

    void DatabaseCode(ProcessedTail& tail, const Entry& entry, const wchar_t* missingBracket) {
        const size_t close = tail.FirstBracket();
        if (close == std::string::npos) {
            Report(Translated(missingBracket), DescribeExecutionPoint(), "");
            return;
        }
        if (reportedTooLong) {
            tail.DropFront(close + 1);
            return;
        }
        // Up to two ":" inside the brackets split type, data and item.
        size_t colons[2] = {0, 0};
        int count = 0;
        for (size_t i = entry.nameLength; i < close && count < 2; ++i) {
            if (tail.at(i) == ':') colons[count++] = i;
        }
        const int32_t t = tail.Number(entry.nameLength);
        Database& database = DatabaseOf(entry.code);
        std::string value;
        if (count == 0) {
            value = database.GetTypeName(t);
        } else if (count == 1) {
            value = database.GetDataName(t, tail.Number(colons[0] + 1), 0);
            passLimit = 2;
        } else {
            const int64_t id = int64_t{DatabaseBase(entry.code)} + int64_t{t} * 1000000 +
                               int64_t{tail.Number(colons[0] + 1)} * 100 + tail.Number(colons[1] + 1);
            value = g_InterpreterState.variables.GetString(SaturatedId(id));
            if (value == "<<ERROR>>") {
                value = std::to_string(g_InterpreterState.variables.GetNumber(SaturatedId(id)));
            } else {
                passLimit = 2;
            }
        }
        tail.Replace(close + 1, WithinBound(tail, close + 1, std::move(value)));
    }

    void Process(ProcessedTail& tail, const Entry& entry, const CodeName* name) {
        const Code code = entry.code;
        switch (code) {
            case Code::CarriageReturn: tail.DropFront(1); return;
            case Code::DoubleBackslash:
            case Code::LoneBackslash: tail.Replace(entry.nameLength, kBackslashToken); return;
            default: break;
        }
        if (code >= Code::E) {
            tail.Replace(entry.nameLength, Token(PlainToken(code), {}));
            return;
        }
        if (IsDatabaseCode(code)) {
            DatabaseCode(tail, entry, name->missingBracket);
            return;
        }
        size_t close = tail.FirstBracket();
        if (close == std::string::npos) {
            Report(Translated(name->missingBracket), DescribeExecutionPoint(), "");
            close = 1;  // only the backslash and the next character are replaced
        }
        const int32_t n = tail.Number(entry.nameLength);
        if (IsValueCode(code)) {
            tail.Replace(close + 1, reportedTooLong ? std::string() : WithinBound(tail, close + 1, ValueText(code, n)));
            return;
        }
        if (code == Code::Color && n > 9999) {
            Report(Translated(L"エラー：\\cの[]内は9999以下までしか受け付けません"),
                   FormatString(Translated(L"指定色 > %d").c_str(), n), DescribeExecutionPoint());
            close = 1;  // the bracket text stays after the token
        }
        tail.Replace(close + 1, DisplayToken(code, n));
    }
};

const CodeName* NameOf(Code code) {
    for (const CodeName& name : kCodeNames) {
        if (name.code == code) return &name;
    }
    return nullptr;
}

// A first line "@n" sets system value 0 and is removed.
void TakeAtLine(std::string& text) {
    const size_t feed = text.find('\n');
    if (feed == std::string::npos) {
        text.clear();
        return;
    }
    int32_t n = 0;
    if (feed <= 10) {
        n = ReadLeadingNumber(std::string_view(text).substr(0, feed), 1);
    } else {
        Report(Translated(L"＠後に数字だけでなく、文字が入っている可能性があります"), "", "");
    }
    g_InterpreterState.variables.SetNumber(kSystemValueBase, n);
    text.erase(0, feed + 1);
}

}  // namespace

size_t TextUnitLength(const std::string& text, size_t position) {
    if (position >= text.size()) return 0;
    size_t length = Utf8Length(static_cast<uint8_t>(text[position]));
    if (text[position] == '\x01') {
        length = position + 1 < text.size() ? static_cast<uint8_t>(text[position + 1]) + 1u : 1u;
    }
    return std::clamp<size_t>(length, 1, text.size() - position);
}

std::string ExpandTextCodes(std::string text, int eventId, int commonId, int mapId, bool variablesOnly, bool wrap,
                            const std::string* prefix, const std::string* suffix, bool atLine) {
    if (atLine && !text.empty() && text[0] == '@') TakeAtLine(text);
    if (wrap) text = (prefix ? *prefix : std::string()) + text + (suffix ? *suffix : std::string());

    Expander expander{eventId, commonId, mapId};
    for (int pass = 0; pass < expander.passLimit; ++pass) {
        const std::vector<Entry> entries = Scan(text, variablesOnly);
        if (entries.empty()) continue;
        ProcessedTail tail;
        size_t done = text.size();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            // A closed window ends the game: the rest of the text stays as written.
            if (LongWorkMustStop()) break;
            tail.Prepend(text.data() + entry->position, done - entry->position);
            done = entry->position;
            expander.Process(tail, *entry, NameOf(entry->code));
        }
        tail.Prepend(text.data(), done);
        text = tail.Take();
    }
    return text;
}

std::string ExpandTextCodes(const EventInterpreter& context, std::string text) {
    return ExpandTextCodes(std::move(text), context.eventId, context.commonId, context.mapId);
}
