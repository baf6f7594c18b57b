/*
 * Reads common events from the game's data files into lists of CommonEvent. Each loader opens the
 * shared reader, checks the lead bytes and the event count, sizes the list and lets Read take one
 * record after another from the cursor, so the order of the reads has to match the file. A record
 * is a chain of sections, and the closing byte of each says whether another follows. Neither
 * loader touches the name index, which has to be rebuilt once names have changed.
 */
#include "data/common_event.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "core/compare_operator.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "data/data_state.h"

namespace {

void ReportVersionMismatch() {
    AddLoadMessage(TranslateMessageUtf8(L"読み込み失敗"),
                   TranslateMessageUtf8(L"コモンイベントファイルの読み込みに失敗しました。\r\n"
                                        L"データのバージョンが違う可能性があります、最新ツールでロードしてください。"));
}

// A count read for a list; a count that cannot fit in the rest of the file marks it damaged.
bool ReadCount(DataFileReader& reader, int32_t& count, int minBytesEach) {
    // Testing the count before the caller sizes its list keeps a damaged one from asking for a
    // huge list. minBytesEach is the least an element takes in the file: 4 for a number or a text,
    // 1 for a byte.
    count = reader.ReadInt();
    return reader.CountFits(count, minBytesEach);
}

// Lists of the later sections only grow: the first `count` elements are overwritten.
bool ReadTextsInto(DataFileReader& reader, std::vector<std::string>& texts) {
    int32_t count = 0;
    if (!ReadCount(reader, count, 4)) return false;
    // With 11 texts in place, a count of 3 overwrites the first three and leaves eight as they
    // were; a count of 12 adds one.
    if (texts.size() < static_cast<size_t>(count)) texts.resize(count);
    for (int32_t i = 0; i < count; ++i) texts[i] = reader.ReadText();
    return !reader.overrun;
}

bool ReadNumbersInto(DataFileReader& reader, std::vector<int32_t>& numbers) {
    int32_t count = 0;
    if (!ReadCount(reader, count, 4)) return false;
    if (numbers.size() < static_cast<size_t>(count)) numbers.resize(count, 0);
    for (int32_t i = 0; i < count; ++i) numbers[i] = reader.ReadInt();
    return !reader.overrun;
}

enum class Closing { Fail, End, Next };

// The closing byte of a section: `end` ends the record, `next` goes on, 0 fails, and anything
// else reports the version message and ends the record.
Closing ReadClosing(DataFileReader& reader, uint8_t end, uint8_t next) {
    // Each section passes its own mark as `end` and the following section's as `next`: after
    // section 2, 0x8F ends the record and 0x90 leads on to section 3.
    uint8_t b = reader.ReadByte();
    if (reader.overrun || b == 0) return Closing::Fail;
    if (b == end) return Closing::End;
    if (b == next) return Closing::Next;
    ReportVersionMismatch();
    return Closing::End;
}

bool ReadSection1(DataFileReader& reader, CommonEvent& event) {
    if (reader.ReadByte() == 0) return false;
    event.index = reader.ReadInt();
    event.trigger = reader.ReadByte();
    event.conditionVariable = reader.ReadInt();
    event.conditionValue = reader.ReadInt();
    event.extraByte1 = reader.ReadByte();
    event.extraByte2 = reader.ReadByte();
    event.name = reader.ReadText();
    int32_t commandCount = 0;
    // An event must have at least one command: a count of 0 makes the record unreadable.
    if (!ReadCount(reader, commandCount, kMinEventCommandBytes) || commandCount == 0) return false;
    DataFileIo io{reader};
    if (!WalkEventCommandList(io, event.commands, static_cast<uint32_t>(commandCount)) || reader.overrun) return false;
    int32_t byteCount = 0;
    if (!ReadCount(reader, byteCount, 1)) return false;
    if (event.section1Bytes.size() < static_cast<size_t>(byteCount)) event.section1Bytes.resize(byteCount, 0);
    reader.ReadBlock(event.section1Bytes.data(), byteCount);
    // The text is in the file only when the byte list is not empty; reading it regardless would
    // shift every later field.
    if (byteCount >= 1) event.section1Text = reader.ReadText();
    return !reader.overrun;
}

bool ReadSection2(DataFileReader& reader, CommonEvent& event) {
    if (!ReadTextsInto(reader, event.section2Texts)) return false;
    int32_t byteCount = 0;
    if (!ReadCount(reader, byteCount, 1)) return false;
    // Unlike the lists around it, this one takes exactly the file's size.
    event.section2Bytes.assign(byteCount, 0);
    reader.ReadBlock(event.section2Bytes.data(), byteCount);
    int32_t listCount = 0;
    if (!ReadCount(reader, listCount, 4)) return false;
    if (event.section2TextLists.size() < static_cast<size_t>(listCount)) event.section2TextLists.resize(listCount);
    for (int32_t i = 0; i < listCount; ++i) {
        if (!ReadTextsInto(reader, event.section2TextLists[i])) return false;
    }
    if (!ReadCount(reader, listCount, 4)) return false;
    if (event.section2NumberLists.size() < static_cast<size_t>(listCount)) event.section2NumberLists.resize(listCount);
    for (int32_t i = 0; i < listCount; ++i) {
        if (!ReadNumbersInto(reader, event.section2NumberLists[i])) return false;
    }
    return ReadNumbersInto(reader, event.section2Numbers);
}

}  // namespace

bool CommonEvent::Read() {
    DataFileReader& reader = g_DataFileReader;
    // Reading never shrinks the section 2 lists, so an event read a second time would keep surplus
    // elements of its former content. They go back to their default sizes first.
    CommonEvent defaults;
    section2Texts = defaults.section2Texts;
    section2Bytes = defaults.section2Bytes;
    section2TextLists = defaults.section2TextLists;
    section2NumberLists = defaults.section2NumberLists;
    section2Numbers = defaults.section2Numbers;

    if (!ReadSection1(reader, *this)) return false;
    uint8_t closing = reader.ReadByte();
    if (reader.overrun || closing == 0) return false;
    if (closing == kCommonEventEnd1) return true;
    // Section 2 follows either mark, and an unknown one too: that is reported and the reading goes
    // on, where ReadClosing would end the record.
    if (closing != kCommonEventSection2 && closing != kCommonEventSection3) ReportVersionMismatch();

    if (!ReadSection2(reader, *this)) return false;
    Closing next = ReadClosing(reader, kCommonEventSection2, kCommonEventSection3);
    if (next != Closing::Next) return next == Closing::End;

    section3Number = reader.ReadInt();
    for (std::string& text : section3Texts) text = reader.ReadText();
    next = ReadClosing(reader, kCommonEventSection3, kCommonEventSection4);
    if (next != Closing::Next) return next == Closing::End;

    section4Text = reader.ReadText();
    next = ReadClosing(reader, kCommonEventSection4, kCommonEventSection5);
    if (next != Closing::Next) return next == Closing::End;

    section5Text = reader.ReadText();
    returnValueSlot = reader.ReadInt();
    uint8_t last = reader.ReadByte();
    if (reader.overrun) return false;
    // All fields are read by now, so an unexpected last byte, even 0, is only reported and the
    // event counts as read.
    if (last != kCommonEventSection5) ReportVersionMismatch();
    return true;
}

std::vector<CommonEvent> MakeCommonEventList() { return std::vector<CommonEvent>(1); }

// Events that stay keep their content but get their position as index; a negative count empties
// the list.
void ResizeCommonEventList(std::vector<CommonEvent>& list, int32_t count) {
    list.resize(count < 0 ? 0 : static_cast<size_t>(count));
    for (size_t i = 0; i < list.size(); ++i) list[i].index = static_cast<int32_t>(i);
}

namespace {

// The smallest event record: lead, index, trigger, two ints, two bytes, name, count, one
// command, byte count and a closing byte.
constexpr int kMinCommonEventBytes = 1 + 4 + 1 + 8 + 2 + 4 + 4 + kMinEventCommandBytes + 4 + 1;

}  // namespace

int32_t LoadCommonEventFile(std::vector<CommonEvent>& list, const std::string& fileName) {
    const std::string path = g_DataFolderName + fileName;
    DataFileReader& reader = g_DataFileReader;
    if (!reader.Open(path)) {
        AddLoadMessage(TranslateMessageUtf8(L"読み込みエラー"),
                       reader.DescribeUnopened(L"コモンイベントデータの読み込みに失敗しました", path));
        return kLoadRefused;
    }
    reader.BeginFile(kCommonEventFileKind, path);
    uint8_t version = reader.ReadByte();
    if (version != 0x8F && version != 0x90 && version != 0xC9) {
        reader.Release();
        return kLoadRefused;
    }
    int32_t count = reader.ReadInt();
    bool readable = reader.CountFits(count, kMinCommonEventBytes);
    // From here on `list` is changed: a refusal further down leaves it resized and possibly partly
    // filled.
    if (readable) ResizeCommonEventList(list, count);
    for (int32_t i = 0; readable && i < count; ++i) {
        readable = list[i].Read() && !reader.overrun;
        // The position wins over the index stored in the record.
        list[i].index = i;
    }
    if (!readable) {
        AddLoadMessage("Error",
                       FillPlaceholder(TranslateMessageUtf8(L"コモンイベントファイル \"%s\"が破損しています。"), path));
        reader.Release();
        return kLoadRefused;
    }
    uint8_t trailer = reader.ReadByte();
    if (reader.overrun || (trailer != 0x8F && trailer != 0x90)) {
        reader.Release();
        return kLoadRefused;
    }
    // The sum is checked before Release, while the reader still has the file. A mismatch is fatal
    // rather than refused, though the list is filled by then.
    const bool intact = reader.CheckFileSum(kCommonEventFileKind, path);
    reader.Release();
    return intact ? kLoadRead : kLoadFatal;
}

int32_t LoadAppendedCommonEvents(const std::string& path, int32_t startIndex) {
    DataFileReader& reader = g_DataFileReader;
    if (!reader.Open(path)) return -1;
    uint32_t format = reader.ReadUInt();
    if (format != kAppendedCommonEventsCodePage && format != kAppendedCommonEventsUtf8) {
        reader.Release();
        return -1;
    }
    // Has to be set before the first record, as it tells the reader how the texts are encoded.
    reader.textIsUtf8 = format == kAppendedCommonEventsUtf8 ? 1 : 0;
    int32_t count = reader.ReadInt();
    if (startIndex < 0 || !reader.CountFits(count, kMinCommonEventBytes)) {
        reader.Release();
        return -1;
    }
    // The list grows when needed and never shrinks. With 10 events, a start of 8 and a count of 5
    // make it 13; a start of 2 and a count of 3 leave it at 10 and replace events 2 to 4.
    int32_t needed = startIndex + count;
    ResizeCommonEventList(g_DataState.commonEvents,
                          std::max<int32_t>(static_cast<int32_t>(g_DataState.commonEvents.size()), needed));
    for (int32_t i = 0; i < count; ++i) {
        // An unreadable event stays partly read; the load goes on.
        if (!reader.overrun) g_DataState.commonEvents[startIndex + i].Read();
        g_DataState.commonEvents[startIndex + i].index = startIndex + i;
    }
    reader.Release();
    return count;
}

void RebuildCommonEventNameIndex() {
    // Clearing first removes names that no event has any more. Of events 3 and 7 with the same
    // name, 7 is found.
    g_DataState.commonEventNameIndex.clear();
    for (size_t i = 0; i < g_DataState.commonEvents.size(); ++i) {
        if (!g_DataState.commonEvents[i].name.empty())
            g_DataState.commonEventNameIndex[g_DataState.commonEvents[i].name] = static_cast<int>(i);
    }
}

// A trigger of 0x23 gives operator 2 here; its low 4 bits, 3, are the start type and play no part.
bool CommonConditionHolds(uint8_t trigger, int32_t v, int32_t c) { return CompareByOperator(trigger >> 4, v, c); }
