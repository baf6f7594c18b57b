#include "tools/demo/demo_save_menu.h"

#include <algorithm>

namespace {

constexpr int32_t kMessage = 101, kChoices = 102, kVariableCondition = 111, kStringCondition = 112;
constexpr int32_t kVariableOperation = 121, kStringOperation = 122;
constexpr int32_t kSaveLoad = 220, kReadSaveData = 221, kWriteSaveData = 222, kCase = 401, kBranchEnd = 499;
constexpr int32_t kReturnToTitle = 174, kWait = 180;
constexpr int32_t kSlot = 1;
// The events' own variables: the game's normal variables are its author's.
constexpr int32_t kResumeChecked = 1600000;  // the resume event's first: the start has looked for a record
constexpr int32_t kResumeFound = 1600001;    // its second: save 1 exists
constexpr int32_t kFairyFound = 1100001;     // the fairy's second: save 1 exists
constexpr int32_t kFairyStamp = 1100002;     // its third: the record's stamp
constexpr int32_t kFairyWritten = 1100003;   // its fourth: 1 when her save reached the disk
constexpr int32_t kSavedFlag = 9000024;      // a save's own flag: 1 when it was written
// Normal variable 90, kept in the record: 1 asks the next start to begin anew instead of resuming.
constexpr int32_t kStartOver = 2000090;
constexpr int32_t kStartOverAsked = 1600002;  // the resume event's third: what the record asks
// Normal variable 91, kept in the record: a count that each save raises by one, so that every
// record written differs from the one before it.
constexpr int32_t kRecordStamp = 2000091;
// Normal variable 92: 1 only in the record (set for the save, cleared after it), so the game
// loaded from it tells the player where they are.
constexpr int32_t kJustLoaded = 2000092;
// String variables 90 and 91: save 1's file as Base64 text before and after a save (a map event
// has no texts of its own). Empty but while the fairy saves or looks for her record.
constexpr int32_t kRecordBefore = 3000090, kRecordAfter = 3000091;
const char kRecordFile[] = "Save/SaveData01.sav";  // save 1's file
constexpr uint8_t kAutorunWhenEqual = 0x21;
enum Comparison { kEqual = 2 };
enum Calculation { kAdd = 0 };
enum StringOperation { kSetText = 0, kBase64OfFile = 0xE00 };
constexpr int32_t kTextDiffersFromVariable = 1 << 28 | 1 << 24;  // a string test: not equal to a variable
constexpr int32_t kTextEquals = 0;                               // a string test: equal to the command's text

EventCommand Say(const std::string& text, int indent = 0) {
    return MakeCommand({kMessage}, {text}, static_cast<int8_t>(indent));
}
EventCommand At(std::vector<int32_t> args, int indent) {
    return MakeCommand(std::move(args), {}, static_cast<int8_t>(indent));
}
// `found` = 1 when save 1 exists.
EventCommand LookForRecord(int32_t found, int indent) {
    return At({kReadSaveData, found, kSlot, kSavedFlag, 0}, indent);
}
// variable = left calculation right; operands of 1,000,000 and above name variables.
EventCommand Calculate(int32_t variable, int32_t left, Calculation calculation, int32_t right, int indent) {
    return At({kVariableOperation, variable, left, right, calculation << 12}, indent);
}
// variable = the text `source` after `operation`.
EventCommand Text(int32_t variable, StringOperation operation, const std::string& source, int indent) {
    return MakeCommand({kStringOperation, variable, operation, 0}, {source}, static_cast<int8_t>(indent));
}
// `if found == value { body }`, the body one indent deeper.
std::vector<EventCommand> IfRecord(int32_t found, int indent, int32_t value, std::vector<EventCommand> body) {
    std::vector<EventCommand> list = {At({kVariableCondition, 1, found, value, kEqual}, indent),
                                      At({kCase, 1}, indent)};
    list.insert(list.end(), body.begin(), body.end());
    list.push_back(At({kBranchEnd}, indent));
    return list;
}

// Saves into save 1 and tells whether the record reached the disk. The save command gives no
// result and the player may answer reads of the save from its memory, so the file itself is read
// before and after: the stamp makes every record written differ from the one before it, while a
// save that failed leaves the old file (or none). A record written holds the text of the one before
// it, so it is written again without the texts: records do not grow with each save.
std::vector<EventCommand> SaveRecord() {
    std::vector<EventCommand> list = {At({kReadSaveData, kFairyStamp, kSlot, kRecordStamp, 0}, 1),
                                      Calculate(kRecordStamp, kFairyStamp, kAdd, 1, 1),
                                      Calculate(kFairyWritten, 0, kAdd, 0, 1),
                                      Text(kRecordBefore, kBase64OfFile, kRecordFile, 1),
                                      Calculate(kJustLoaded, 1, kAdd, 0, 1),
                                      At({kSaveLoad, 0, kSlot}, 1),
                                      Text(kRecordAfter, kBase64OfFile, kRecordFile, 1),
                                      At({kStringCondition, 1, kRecordAfter | kTextDiffersFromVariable, kRecordBefore},
                                         1),
                                      At({kCase, 1}, 1),
                                      Calculate(kFairyWritten, 1, kAdd, 0, 2),
                                      Text(kRecordBefore, kSetText, "", 2),
                                      Text(kRecordAfter, kSetText, "", 2),
                                      At({kSaveLoad, 0, kSlot}, 2),
                                      At({kBranchEnd}, 1),
                                      Calculate(kJustLoaded, 0, kAdd, 0, 1),
                                      Text(kRecordBefore, kSetText, "", 1),
                                      Text(kRecordAfter, kSetText, "", 1)};
    for (const auto& branch :
         {IfRecord(kFairyWritten, 1, 1,
                   {Say("記録しました。次に遊ぶときは、ここから続けられます。\n"
                        "Recorded. Next time, you can continue from here.",
                        2)}),
          IfRecord(kFairyWritten, 1, 0,
                   {Say("ごめんなさい、記録できなかったわ。\nSorry, I could not record your journey.", 2)})})
        list.insert(list.end(), branch.begin(), branch.end());
    return list;
}

// Loads save 1 as the disk holds it now, once the player has said yes to losing what was played
// since: the player may answer a read of the save from its memory, so the file itself is looked
// for. A load that happens ends the event here; a record the player refuses (broken, of another
// game) leaves it going, to say so.
std::vector<EventCommand> LoadRecord() {
    // The file's text, or the player's word for a missing file; left empty where it cannot be read.
    std::vector<EventCommand> list = {Text(kRecordBefore, kSetText, "", 1),
                                      Text(kRecordBefore, kBase64OfFile, kRecordFile, 1),
                                      Calculate(kFairyFound, 1, kAdd, 0, 1)};
    for (const char* none : {"<NoFile>", ""}) {
        list.push_back(MakeCommand({kStringCondition, 1, kRecordBefore | kTextEquals}, {none}, 1));
        list.push_back(At({kCase, 1}, 1));
        list.push_back(Calculate(kFairyFound, 0, kAdd, 0, 2));
        list.push_back(At({kBranchEnd}, 1));
    }
    list.push_back(Text(kRecordBefore, kSetText, "", 1));
    for (const auto& branch :
         {IfRecord(kFairyFound, 1, 1,
                   {Say("記録から始めると、記録したあとの旅は消えてしまいます。\n"
                        "Loading the record drops all you did since it was made.",
                        2),
                    // Two choices, the first and cancel keep playing: a pointer left resting where
                    // "Load" stood in the menu before is on no line or on the first.
                    MakeCommand({kChoices, 2 | (2 << 4)}, {"旅を続ける / Keep playing", "記録から始める / Load"},
                                static_cast<int8_t>(2)),
                    At({kCase, 2}, 2), At({kCase, 3}, 2), At({kSaveLoad, 1, kSlot}, 3),
                    Say("ごめんなさい、記録を読めなかったわ。\nSorry, I could not read your record.", 3),
                    At({kBranchEnd}, 2)}),
          IfRecord(kFairyFound, 1, 0, {Say("まだ記録がありません。\nThere is no record yet.", 2)})})
        list.insert(list.end(), branch.begin(), branch.end());
    return list;
}

MapEventDef RecordFairy() {
    EventPage page;
    page.graphicFile = "CharaChip/fairy.png";
    page.commands = {Say("旅の記録をつけましょうか？\nShall I record your journey?"),
                     // Four choices; cancel picks the fourth.
                     MakeCommand({kChoices, 4 | (5 << 4)}, {"記録する / Save", "記録から始める / Load",
                                                            "最初から始める / Start over", "やめる / Never mind"}),
                     MakeCommand({kCase, 2})};
    for (const auto& branch : {SaveRecord(), std::vector<EventCommand>{MakeCommand({kCase, 3})}, LoadRecord()}) {
        std::vector<EventCommand>& commands = page.commands.Edit();
        commands.insert(commands.end(), branch.begin(), branch.end());
    }
    // Start over: the record stays, but tells the next start to begin with the opening; the
    // game starts again.
    page.commands.push_back(MakeCommand({kCase, 4}));
    page.commands.push_back(LookForRecord(kFairyFound, 1));
    for (const EventCommand& command : IfRecord(kFairyFound, 1, 1, {At({kWriteSaveData, 1, kSlot, kStartOver, 0}, 2)}))
        page.commands.push_back(command);
    page.commands.push_back(Say("はじめからやり直しましょう。\nLet us begin again from the start.", 1));
    page.commands.push_back(At({kWait, 1}, 1));
    page.commands.push_back(At({kReturnToTitle}, 1));
    page.commands.push_back(MakeCommand({kCase, 5}));
    page.commands.push_back(MakeCommand({kBranchEnd}));
    MapEventDef fairy;
    fairy.eventId = 30;
    fairy.name = "記録の妖精";
    fairy.x = 11;
    fairy.y = 9;
    fairy.pages = {page};
    return fairy;
}

// Once at every start, F12's included: when an earlier play left a record, the opening asks
// whether to continue from it or to start over, unless the record asks for a start over itself
// (the fairy's), which it asks once. The record holds the event's first own variable as 1, so
// the loaded game does not ask again.
CommonEvent ResumeFromRecord(int32_t index) {
    CommonEvent resume;
    resume.index = index;
    resume.name = "記録から再開";
    resume.trigger = kAutorunWhenEqual;
    resume.conditionVariable = kResumeChecked;
    resume.conditionValue = 0;
    resume.commands = {At({kVariableOperation, kResumeChecked, 1, 0, 0}, 0), LookForRecord(kResumeFound, 0)};
    auto append = [&](const std::vector<EventCommand>& commands) {
        resume.commands.insert(resume.commands.end(), commands.begin(), commands.end());
    };
    append(IfRecord(kResumeFound, 0, 1, {At({kReadSaveData, kStartOverAsked, kSlot, kStartOver, 0}, 1)}));
    append(IfRecord(kStartOverAsked, 0, 1,
                    {At({kWriteSaveData, 0, kSlot, kStartOver, 0}, 1),
                     At({kVariableOperation, kResumeFound, 0, 0, 0}, 1)}));
    // Two choices; cancel continues.
    append(IfRecord(kResumeFound, 0, 1,
                    {Say("旅の記録があります。\nThere is a record of your journey.", 1),
                     MakeCommand({kChoices, 2 | (2 << 4)}, {"続きから / Continue", "最初から / Start over"}, 1),
                     At({kCase, 2}, 1), At({kSaveLoad, 1, kSlot}, 2), At({kCase, 3}, 1), At({kBranchEnd}, 1)}));
    return resume;
}

// In a game just loaded from the record: the player is told where they are.
CommonEvent SayLoaded(int32_t index) {
    CommonEvent loaded;
    loaded.index = index;
    loaded.name = "記録から再開した";
    loaded.trigger = kAutorunWhenEqual;
    loaded.conditionVariable = kJustLoaded;
    loaded.conditionValue = 1;
    loaded.commands = {Calculate(kJustLoaded, 0, kAdd, 0, 0),
                       Say("記録したところから始めます。\nYou are back where your journey was recorded.")};
    return loaded;
}

}  // namespace

void AddDemoSaveMenu(GameDescription& game) {
    game.maps[0].map.events.push_back(RecordFairy());
    // Autorun events start one at a time in list order: the resume comes after the music, which
    // plays while it asks, and before the opening talk, which a loaded record holds as done. Only
    // the first event is called by number.
    auto& events = game.commonEvents;
    events.insert(events.begin() + std::min<size_t>(events.size(), 2), ResumeFromRecord(0));
    events.push_back(SayLoaded(0));
    for (size_t i = 0; i < events.size(); ++i) events[i].index = static_cast<int32_t>(i);
}
