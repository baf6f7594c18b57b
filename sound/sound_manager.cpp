/*
 * Loads sounds by system database row or by file name, keeps their handles in tables and frees
 * them again. Both ways of loading read the whole file, hand its bytes to the mixer and record the
 * handle with its base frequency; MIDI music goes to the synthesiser instead and is marked in
 * midiFlag. A handle of 0 means nothing is loaded. One sound can be known by row, by path and by
 * its SE use stamp, so the freeing methods clear these records together, or a later load would
 * return a deleted handle.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "sound/midi_synth.h"
#include "sound/sound_file_read.h"
#include "sound/sound_state.h"

namespace {

// Loop tags that begin further into a file than this many bytes have no effect.
constexpr size_t kLoopTagWindow = 1000;

// The bytes the loop tags are read from, kept while the file itself goes to the mixer.
std::vector<uint8_t> LoopTagWindowOf(const std::vector<uint8_t>& image) {
    return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(image.size(), kLoopTagWindow))};
}
// SE are kept decoded after they play; past this many rows the least recently used are unloaded.
constexpr int kMaxLoadedSe = 30;

// Integer division puts kinds 0 and 1 (BGM and BGS) in one table and leaves kind 2 (SE) its own.
std::map<std::string, int>& FileTable(int kind) {
    return kind / 2 == 0 ? g_SoundState.musicFileHandles : g_SoundState.seFileHandles;
}

// One character may follow the tag, so "a.midi" passes as well as "a.mid", while "a.mid.ogg" does
// not. Mixed case such as ".Mid" is not recognised.
bool EndsWithMidiName(const std::string& path) {
    for (const char* tag : {".mid", ".MID"}) {
        const size_t at = path.rfind(tag);
        if (at != std::string::npos && at + 5 >= path.size()) return true;
    }
    return false;
}

// Looser than EndsWithMidiName: the tag may stand anywhere, so "a.mid.ogg" matches here.
bool HoldsMidiName(const std::string& name) {
    return name.find(".mid") != std::string::npos || name.find(".MID") != std::string::npos;
}

std::string BareName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReportWithPoint(const wchar_t* heading, const std::string& message) {
    ShowErrorBox(true, TranslateMessageUtf8(heading), message, DescribeExecutionPoint());
}

// Digits after a tag, saturating instead of overflowing.
int64_t ReadTagDigits(const uint8_t* at, const uint8_t* end) {
    int64_t value = 0;
    // Limiting the value after each digit keeps the next multiplication by ten well inside 64
    // bits. A tag without digits gives 0, which ReadLoopTags treats as no tag.
    for (; at < end && *at >= '0' && *at <= '9'; ++at) value = std::min<int64_t>(value * 10 + (*at - '0'), INT_MAX);
    return value;
}

// Modes 2 and 3 load music, while LoadSound lets sound effects through in modes 1 and 3.
int ModeAllowsMusic() { return g_SoundMode == 2 || g_SoundMode == 3; }

void AddMidi(const std::string& path, const std::vector<uint8_t>& image, int musicId) {
    if (!MidiAddListFromMemory(image.data(), image.size(), musicId)) {
        ReportUnplayableSound(path, "it is no standard MIDI file, or it is damaged");
    }
}

}  // namespace

// The path tables are global, so creating any manager empties them, even the temporary one in
// Reset. The destructor empties them too and deletes all sounds.
SoundManager::SoundManager() {
    g_SoundState.musicFileHandles.clear();
    g_SoundState.seFileHandles.clear();
}

SoundManager::~SoundManager() {
    DeleteAllSounds();
    seQueue.clear();
    g_SoundState.musicFileHandles.clear();
    g_SoundState.seFileHandles.clear();
}

bool SoundManager::ResizeTables() {
    // One flag per BGM row plus 20 further slots, so 10 rows give 30 flags, all cleared. 1 marks a
    // MIDI song, 0 anything else, and Initialize writes -1 for a MIDI file it could not read.
    midiFlag.assign(static_cast<size_t>(std::max(g_DataState.systemDatabase.CountRows(1) + 20, 0)), 0);
    volumeScale = 2.5;
    return true;
}

bool SoundManager::Reset() {
    ResizeTables();
    // Sounds have to be freed before the assignment below, which replaces the maps that hold their
    // handles.
    FreeUnused(true);
    // What outlives this reset: the MIDI flags just sized, whether the music fading out is MIDI,
    // and the volumes a map that keeps its music takes up again, which are the run's.
    SoundManager fresh;
    fresh.midiFlag = midiFlag;
    fresh.bgmPrevIsMidi = bgmPrevIsMidi;
    fresh.bgm.volumeItem = bgm.volumeItem;
    fresh.bgs.volumeItem = bgs.volumeItem;
    fresh.lastNamedVolume = lastNamedVolume;
    *this = fresh;
    return true;
}

// Reads the MIDI songs of the ordinary BGM rows ahead of play; rows with other files are skipped
// here and wait for LoadSound.
void SoundManager::Initialize() {
    if (midiFlag.empty()) ResizeTables();
    for (int i = 0; i < g_CoreState.runtime.spareSound.start[0] && i < static_cast<int>(midiFlag.size()); ++i) {
        const std::string name = g_DataState.systemDatabase.ReadString(1, i, 0);
        const std::string path = g_DataFolderName + name;
        if (!EndsWithMidiName(path)) continue;
        std::vector<uint8_t> image;
        const WholeFileRead read = ReadSoundFile(path, image, kMaxMidiFileBytes);
        if (read != WholeFileRead::Read) {
            // ReadSoundFile has already dealt with TooLarge, so a second message is held back.
            if (read != WholeFileRead::TooLarge)
                ShowErrorBox(true, TranslateMessageUtf8(L"MIDI読み込みエラー"),
                             FormatString(TranslateMessageUtf8(L"[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n"),
                                          1, i, BareName(name).c_str()),
                             "");
            midiFlag[i] = -1;
            continue;
        }
        // Song numbers are the row plus one: row 0 is song 1. LoadSoundFile numbers its slots the
        // same way.
        if (g_MidiEnabled == 1) AddMidi(path, image, i + 1);
        // Set even when MIDI is switched off or the song was refused, so LoadSound does not pass
        // the row to the mixer.
        midiFlag[i] = 1;
    }
    initialised = true;
}

// True means there is nothing left to do, which includes a sound mode that leaves this kind out
// and a row outside the table, so it does not promise a handle. False means a MIDI row or a failed
// load.
bool SoundManager::LoadSound(int kind, int index) {
    if (index == -1) return true;
    if ((kind == 0 || kind == 1) && !ModeAllowsMusic()) return true;
    // The row number comes from the game's variables: outside the table it is no MIDI row.
    if (kind == 0 && index >= 0 && index < static_cast<int>(midiFlag.size()) && midiFlag[index] == 1) return false;
    if (kind == 2 && g_SoundMode != 1 && g_SoundMode != 3) return true;
    if (kind < 0 || kind > 2 || index < 0 || index >= g_CoreState.runtime.spareSound.start[kind]) return true;
    // The lookup adds an entry of 0 for a row not seen before, and a row already loaded is not
    // read again.
    if (handleByIndex[kind][index] != 0) return true;

    const std::string name = g_DataState.systemDatabase.ReadString(kind + 1, index, 0);
    const std::string path = g_DataPath + name;
    std::vector<uint8_t> image;
    // An empty name counts as missing without a read, since the path would then be the bare data
    // folder.
    const WholeFileRead read = name.empty() ? WholeFileRead::Missing : ReadSoundFile(path, image);
    if (read == WholeFileRead::TooLarge) return false;
    if (read != WholeFileRead::Read) {
        const std::string message =
            name.empty()
                ? FormatString(
                      TranslateMessageUtf8(
                          L"ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。ファイル名を設定してください。"),
                      kind + 1, index)
                : FormatString(TranslateMessageUtf8(L"ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません"), kind + 1, index,
                               path.c_str());
        ReportWithPoint(L"音声ファイル読み込みエラー", message);
        return false;
    }
    // Only BGM can go to the synthesiser, so a MIDI name on a BGS or SE row is refused before it
    // reaches the mixer.
    if (kind != 0 && HoldsMidiName(BareName(name))) {
        ReportWithPoint(kind == 1 ? L"音声ファイル読み込みエラー  BGSにMIDIが設定されています"
                                  : L"音声ファイル読み込みエラー　SEにMIDIが設定されています",
                        BareName(name));
        return false;
    }
    std::string why;
    // The copy has to come before the next statement, which moves the bytes away.
    const std::vector<uint8_t> head = LoopTagWindowOf(image);
    const int handle = CreateSoundFromBytes(std::move(image), kind == 2, &why);
    if (handle == -1) {
        ReportUnplayableSound(path, why);
        return false;
    }
    handleByIndex[kind][index] = handle;
    baseFrequency[handle] = GetSoundFrequency(handle);
    if (kind == 2) {
        ++seLoadCount;
        MarkSeUsed(handle);
        // Comes after the count and the stamp are updated: the 31st SE pushes out one older row,
        // and passing `index` protects the new one.
        UnloadLeastUsedSe(index);
    } else {
        ReadLoopTags(handle, head.data(), head.size());
    }
    return true;
}

// Returns the mixer handle, or 0 on failure. A MIDI BGM also gives 0, because its song is stored
// under slot + 1 and has no handle.
int SoundManager::LoadSoundFile(int kind, int slot, std::string fileName) {
    if (kind < 0 || kind > 2) return 0;
    const std::string path = g_DataFolderName + fileName;
    const bool midi = EndsWithMidiName(path);
    const bool slotInTable = slot >= 0 && slot < static_cast<int>(midiFlag.size());
    // Set before the file is read, so the slot's flag follows the name even if the load then
    // fails.
    if (kind == 0 && slotInTable) midiFlag[slot] = midi ? 1 : 0;
    std::map<std::string, int>& table = FileTable(kind);
    // A path loaded before gives its existing handle. A MIDI BGM has none in the table, so its
    // file is read on each call.
    if (!(midi && kind <= 1) && table.count(path) != 0) return table[path];

    for (const char* image : {".png", ".PNG", ".jpg", ".JPG"}) {
        // A name that looks like an image only brings a warning; loading goes on.
        if (path.find(image) == std::string::npos) continue;
        ReportWithPoint(L"音声ファイル読み込みエラー　強制終了の可能性があります",
                        FormatString(TranslateMessageUtf8(L"ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります"),
                                     path.c_str()));
        break;
    }
    std::vector<uint8_t> bytes;
    const WholeFileRead read = ReadSoundFile(path, bytes, midi && kind == 0 ? kMaxMidiFileBytes : kMaxSoundFileBytes);
    if (read != WholeFileRead::Read) {
        if (read != WholeFileRead::TooLarge)
            ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"),
                         FormatString(TranslateMessageUtf8(L"ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n"), path.c_str()), "");
        return 0;
    }
    if (kind == 0 && midi) {
        if (g_MidiEnabled == 1) AddMidi(path, bytes, slot + 1);
        return 0;
    }
    // The slot may still hold a MIDI song from an earlier load, which must not stay behind once a
    // mixer sound takes its place.
    if (kind == 0) MidiDeleteListItem(slot + 1);
    std::string why;
    const std::vector<uint8_t> head = LoopTagWindowOf(bytes);
    const int handle = CreateSoundFromBytes(std::move(bytes), kind == 2, &why);
    if (handle == -1) {
        ReportUnplayableSound(path, why);
        return 0;
    }
    // Only the path table learns of the handle here; handleByIndex is left alone.
    table[path] = handle;
    baseFrequency[handle] = GetSoundFrequency(handle);
    if (kind == 0) ReadLoopTags(handle, head.data(), head.size());
    return handle;
}

void SoundManager::ReadLoopTags(int handle, const uint8_t* image, size_t size) {
    const uint8_t* end = image + std::min(size, kLoopTagWindow);
    int64_t start = 0, length = 0;
    for (const uint8_t* at = image; at < end; ++at) {
        if (*at != 'L') continue;
        const size_t left = static_cast<size_t>(end - at);
        // The length test keeps the comparison inside the window. If a tag occurs more than once,
        // the last one counts.
        if (left >= 10 && std::memcmp(at, "LOOPSTART=", 10) == 0) start = ReadTagDigits(at + 10, end);
        if (left >= 11 && std::memcmp(at, "LOOPLENGTH=", 11) == 0) length = ReadTagDigits(at + 11, end);
    }
    if (start != 0) loopStartSample[handle] = static_cast<int>(start);
    // The tag gives a length but the table stores an end: a start of 44100 and a length of 88200
    // end at 132300. Without a start tag the end equals the length.
    if (length != 0) loopEndSample[handle] = static_cast<int>(std::min<int64_t>(start + length, INT_MAX));
}

int ScaledWithin(int value, int times, int over) {
    // The product is formed in 64 bits, then truncated and limited to int: 44100 at 150 over 100
    // gives 66150, and 44100 times 100000 would not fit an int. `over` must not be 0.
    return static_cast<int>(std::clamp<int64_t>(int64_t{value} * times / over, INT_MIN, INT_MAX));
}

int SoundManager::PitchedFrequency(int handle, int percent) const {
    auto base = baseFrequency.find(handle);
    // An unknown handle gives 0, and so does a freed one, whose base frequency was set to 0.
    if (base == baseFrequency.end()) return 0;
    return ScaledWithin(base->second, percent, 100);
}

bool SoundManager::UnloadSound(int kind, int index) {
    if (kind < 0 || kind > 2 || index < 0) return false;
    auto it = handleByIndex[kind].find(index);
    if (it == handleByIndex[kind].end() || it->second == 0) return false;
    const int handle = it->second;
    // The sound held by the BGM or BGS channel is kept, and false tells the caller that nothing
    // was unloaded.
    if (handle == bgm.handle || handle == bgs.handle) return false;
    StopSound(handle);
    DeleteSound(handle);
    baseFrequency[handle] = 0;
    it->second = 0;
    if (kind == 2) ForgetSeRow(index, handle);
    // Rows from the spare start on may also be listed by path, so that entry has to go too.
    if (index >= g_CoreState.runtime.spareSound.start[kind]) {
        std::map<std::string, int>& table = FileTable(kind);
        auto entry = table.find(g_DataFolderName + g_DataState.systemDatabase.ReadString(kind + 1, index, 0));
        if (entry != table.end()) {
            // The path may lead to a different handle than the row did; that sound is deleted as
            // well, because erasing the entry drops the table's record of it.
            if (entry->second != handle) DeleteSound(entry->second);
            table.erase(entry);
        }
    }
    return true;
}

// Frees by handle instead of by row. A sound its music channel holds, or an SE still waiting in
// the queue, is left untouched.
void SoundManager::ReleaseHandle(int kind, int handle) {
    if (handle == 0 || kind < 0 || kind > 2) return;
    if ((kind == 0 && handle == bgm.handle) || (kind == 1 && handle == bgs.handle)) return;
    if (kind == 2) {
        for (const SeQueueEntry& entry : seQueue) {
            if (entry.handle == handle) return;
        }
    }
    const int rows = g_DataState.systemDatabase.CountRows(kind + 1);
    for (auto& [index, held] : handleByIndex[kind]) {
        if (index >= rows || held != handle) continue;
        baseFrequency[handle] = 0;
        held = 0;
        StopSound(handle);
        DeleteSound(handle);
        if (kind == 2) ForgetSeRow(index, handle);
        break;
    }
    // The path entry must go as well, or LoadSoundFile would give out this handle again.
    std::map<std::string, int>& table = FileTable(kind);
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second == handle) {
            table.erase(it);
            break;
        }
    }
}

// With `all` false, sounds that are playing and SE waiting in the queue survive; with `all` true
// nothing is spared.
bool SoundManager::FreeUnused(bool all) {
    for (int kind = 0; kind < 3; ++kind) {
        const int rows = g_DataState.systemDatabase.CountRows(kind + 1);
        for (auto& [index, handle] : handleByIndex[kind]) {
            if (index >= rows || handle == 0) continue;
            if (!all) {
                if (SoundPlayingState(handle) != 0) continue;
                if (kind == 2 && std::any_of(seQueue.begin(), seQueue.end(),
                                             [h = handle](const SeQueueEntry& e) { return e.handle == h; })) {
                    continue;
                }
            }
            // `handle` refers to the map's own entry and is zeroed below, so the later steps need
            // this copy.
            const int gone = handle;
            DeleteSound(gone);
            baseFrequency[gone] = 0;
            handle = 0;
            if (kind == 2) ForgetSeRow(index, gone);
            std::erase_if(FileTable(kind), [gone](const auto& entry) { return entry.second == gone; });
        }
    }
    if (all) {
        // The loop above passes over the spare rows, so their sounds are deleted here.
        DeleteAllSounds();
        g_SoundState.musicFileHandles.clear();
        g_SoundState.seFileHandles.clear();
    }
    return true;
}

// The clock rises with each use, so the smallest stamp belongs to the SE unused the longest.
void SoundManager::MarkSeUsed(int handle) { seLastUse[handle] = ++seUseClock; }

// A row of the table (not a spare row, which LoadSound never counts) lost its SE.
void SoundManager::ForgetSeRow(int index, int handle) {
    seLastUse.erase(handle);
    if (index < g_CoreState.runtime.spareSound.start[2] && seLoadCount > 0) --seLoadCount;
}

// Unloads the least recently used SE rows while more than kMaxLoadedSe are loaded; a row that
// sounds or waits in the queue stays, and so does `keepIndex`, just loaded.
void SoundManager::UnloadLeastUsedSe(int keepIndex) {
    // Each successful unload lowers seLoadCount through ForgetSeRow, which is what brings the loop
    // to its end.
    while (seLoadCount > kMaxLoadedSe) {
        int oldest = -1, oldestStamp = 0;
        for (const auto& [index, handle] : handleByIndex[2]) {
            if (handle == 0 || index == keepIndex || index >= g_CoreState.runtime.spareSound.start[2]) continue;
            if (SoundPlayingState(handle) == 1) continue;
            if (std::any_of(seQueue.begin(), seQueue.end(),
                            [h = handle](const SeQueueEntry& e) { return e.handle == h; })) {
                continue;
            }
            // A loaded row without a stamp counts as 0 and is therefore among the first to go.
            const int stamp = seLastUse.count(handle) ? seLastUse.at(handle) : 0;
            if (oldest < 0 || stamp < oldestStamp) oldest = index, oldestStamp = stamp;
        }
        // Stops when no row may go or the unload is refused, as the loop would otherwise repeat
        // without progress; more than the limit can then stay loaded.
        if (oldest < 0 || !UnloadSound(2, oldest)) return;
    }
}
