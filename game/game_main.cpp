#include "game/game_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/message_dictionary.h"
#include "i18n/test_play_log.h"
#include "platform/clock.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/folder_handle.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/names_by_ending.h"
#include "platform/remove_tree.h"
#include "platform/sound_font_search.h"
#include "platform/system_memory.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/file_utils.h"
#include "core/game_font_files.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "core/window_hooks.h"
#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "data/archive_reader.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "world/load_messages.h"
#include "sound/midi_synth.h"
#include "devtools/debug_window.h"
#include "save/pending_save_writes.h"
#include "game/game_loop.h"
#include "game/game_scene.h"
#include "game/named_folders.h"
#include "game/program_arguments.h"
#include "game/screen_resource_reload.h"
#include "game/service_ports.h"
#include "game/startup_game_folder.h"
#include "game/startup_settings.h"
#include "game/startup_title.h"

namespace {

void ShowStartError(const char* translatedFormat, const std::string& detail1, const std::string& detail2 = "") {
    char text[4096];
    std::snprintf(text, sizeof text, translatedFormat, detail1.c_str(), detail2.c_str());
    ShowMessageBox("Error!", text);
}

// The tests draw their frames with OpenGL on Mesa's software renderer too.
bool GpuFormForcedForTests() {
    const char* forced = std::getenv("ZANT_GPU_FORM");
    return forced != nullptr && std::string_view(forced) == "1";
}

// "SoftModeFlag" 1 asks for the software compositor; otherwise a real GPU draws when it can.
void ChooseDrawingForm() {
    if (g_SoftMode == 1) {
        WriteTestPlayLog(L"ソフトウェアで描画します：SoftModeFlag が 1 です\n");
        return;
    }
    if (IsHeadless()) {
        WriteTestPlayLog(L"ソフトウェアで描画します：画面のない環境で動いています\n");
        return;
    }
    // The reason comes from the driver or SDL, in their own words.
    if (std::string why; !SetGpuDrawing(true, &why)) {
        WriteTestPlayLog(L"ソフトウェアで描画します：%s\n", why);
        return;
    }
    const std::string renderer = GpuRendererName();
    if (IsSoftwareGlRenderer(renderer) && !GpuFormForcedForTests()) {
        SetGpuDrawing(false);
        WriteTestPlayLog(
            L"ソフトウェアで描画します：OpenGL は Mesa のソフトウェア描画 (%s) で、ソフトウェアでの描画より遅いため\n",
            renderer);
        return;
    }
    WriteTestPlayLog(L"OpenGL で描画します\n");
}

// Moves what an earlier run downloaded into the data folder, then removes the download folder.
// A download folder that is a link is never followed: the link itself is removed. After a merge
// that stopped early the folder stays with what it still holds, so nothing downloaded is lost.
// Every step stays beneath the handle of the data folder.
void MergeDownloadFolderInto(const std::string& dataPath) {
    const std::string name = "_NetDownloadData";
    std::string data = ResolveGamePath(dataPath);  // the data folder may be written in another case
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    std::vector<GameFolderEntry> entries;
    ListingBounds bounds;  // only the one name is kept, however many the data folder holds
    bounds.wanted = [&name](const std::string& entry) { return entry == name; };
    ListGameFolder(data, entries, &bounds);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const GameFolderEntry& entry) { return entry.name == name; });
    if (found == entries.end() || (!found->link && !found->folder)) return;
    const std::string download = data + "/" + name;
    if (found->link || MoveFolderContents(download, data)) RemoveTreeBeneath(download);
}

// The size of a game file through the file layer, which finds it whatever the case of its
// name; -1 when there is no such file.
int64_t GameFileSizeOf(const std::string& path) {
    const int handle = OpenGameFile(path);
    if (handle == 0) return -1;
    const int64_t size = GetGameFileSize(handle);
    CloseGameFile(handle);
    return size;
}

// The start's report of game data refused for `why`: a link out (with the way to play data kept
// elsewhere), a link loop, or the system's refusal, each by its name and where the link leads.
void ReportGameDataRefused(const std::string& entry, const PathRefusal& why) {
    const std::string target = LinkTextBeneath(entry);
    if (why.kind == RefusalKind::LeadsOut) {
        ShowStartError(
            TranslateMessageUtf8(
                L"以下のゲームデータはゲームフォルダの外を指すリンクのため、開きません。起動を中止します。\r\nゲームフォルダの外にあるデータは -f でそのフォルダを指定してください。\r\n\r\n %s\r\n -> %s"),
            entry, target);
    } else if (why.kind == RefusalKind::LinkLoop) {
        ShowStartError(
            TranslateMessageUtf8(
                L"以下のゲームデータは自分自身へ戻る（循環する）リンクのため、開けません。起動を中止します。\r\n\r\n %s\r\n -> %s"),
            entry, target);
    } else {
        ShowStartError(TranslateMessageUtf8(
                           L"以下のゲームデータを開けませんでした。起動を中止します。\r\n\r\n %s\r\n (%s)"),
                       entry, std::strerror(why.error));
    }
}

// A data folder or archive that is a link leading out of the game folder is not followed: through
// it a game would read and write a folder of the user's. Data kept elsewhere is named with "-f".
// False after the message.
bool GameDataStaysInside() {
    std::string data = ResolveGamePath(g_DataPath);
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    auto leadsOut = [](const std::string& entry) {
        const PathRefusal why = WhyOutsideGameFolder(entry);
        if (!why) return false;
        ReportGameDataRefused(entry, why);
        g_CoreState.runtime.request.end = ProgramEndRequest::Error;
        return true;
    };
    // The folder named with "-f" and its whole-data archive were checked as the user's own.
    if (!g_DataFolderGiven && (leadsOut(data) || leadsOut(ResolveGamePath(data + g_ArchiveExtension)))) return false;
    for (const std::string& name : ListFilesWithExtension(data, g_ArchiveExtension)) {
        if (leadsOut(data + "/" + name)) return false;
    }
    // So is what the game data is read from below it.
    for (const std::string& entry : GameDataEntriesWithin(data)) {
        if (leadsOut(entry)) return false;
    }
    return true;
}

// A data folder the user named with "-f" is reached beneath a handle of its own, wherever it
// lies, and so is its whole-data archive beside it.
void ReachUserDataFolder() {
    if (!g_DataFolderGiven) return;
    SetUserDataFolderHandle(g_DataPath, g_DataPath.substr(0, g_DataPath.size() - 1) + g_ArchiveExtension);
}

}  // namespace

NamesByEnding ListDataFolderForStart() {
    std::vector<std::string> endings = kArchiveKeyFileExtensions;
    endings.insert(endings.end(), kDataFolderFontEndings.begin(), kDataFolderFontEndings.end());
    return ListNamesByEnding(ResolveGamePath(g_DataPath), endings);
}

bool FindGameData(const NamesByEnding& dataFolder) {
    std::string keyText = FindAndReadKeyFile(-1, g_ArchiveExtension);
    std::string wholeArchive =
        g_ExeFolder + g_DataFolderName.substr(0, g_DataFolderName.size() - 1) + g_ArchiveExtension;
    std::string archivePath = wholeArchive;
    int code = ProbeArchiveFile(wholeArchive);
    if (code == -1) {
        ShowStartError(TranslateMessageUtf8(
                           L"以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"),
                       g_ExeFolder + g_DataFolderName);
        return false;
    }
    if (code == -3) {
        ShowStartError(TranslateMessageUtf8(
                           L"以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s"),
                       wholeArchive);
        return false;
    }
    std::string folderKeyText;
    if (code == 0) {
        folderKeyText = FindAndReadKeyFile(0, g_ArchiveExtension);
        std::vector<std::string> archives = FilesEndingIn(dataFolder, g_ArchiveExtension);
        int rememberedCode = 0;
        std::string rememberedName;
        std::string lastName;
        for (const std::string& name : archives) {
            code = ProbeArchiveFile(dataFolder.folder + name);
            lastName = name;
            if (code == -2) continue;
            if (code >= 10 && code <= 1999) {
                if (rememberedName.empty()) {
                    rememberedCode = code;
                    rememberedName = name;
                } else if (code != rememberedCode) {
                    ShowStartError(
                        TranslateMessageUtf8(
                            L"以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一されていなければデータを読み込むことはできません。\r\n起動を中断します。\r\n\r\n %s\r\n\r\n %s"),
                        rememberedName, name);
                    return false;
                }
            } else if (code == -3) {
                ShowStartError(
                    TranslateMessageUtf8(
                        L"以下の暗号化データは、現在の Game.exe では\r\n動作させられない未知のバージョンのため読み込めません。\r\n起動を中断します。\r\n\r\n %s"),
                    name);
                return false;
            } else if (code == 9) {
                ShowStartError(
                    TranslateMessageUtf8(
                        L"以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした。\r\n起動を中断します。\r\n\r\n %s"),
                    name);
                return false;
            }
        }
        if (archives.empty()) code = 0;
        archivePath = g_DataFolderName + lastName;
    }
    if (code == -2 || code == 9) {
        ShowStartError(
            TranslateMessageUtf8(
                L"以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できませんでした。起動を中止します。\r\n\r\n %s"),
            archivePath);
        return false;
    }
    std::string chosenKey = ArchiveKeyForProbeCode(code, folderKeyText, keyText);
    ConfigureArchiveReader(g_ArchiveExtension.substr(1), chosenKey, 0);
    return true;
}

void PreloadArchives(const NamesByEnding& dataFolder) {
    int64_t budget = ArchivePreloadBudget(AvailablePhysicalMemory());
    g_PreloadedArchives.clear();
    std::string wholeArchive =
        g_ExeFolder + g_DataFolderName.substr(0, g_DataFolderName.size() - 1) + g_ArchiveExtension;
    const int64_t wholeSize = GameFileSizeOf(wholeArchive);
    if (wholeSize >= 0) {
        if (ShouldPreloadArchive(budget, wholeSize) && PreloadArchive(wholeArchive) == 0) {
            g_PreloadedArchives.push_back(wholeArchive);
        }
        return;
    }
    // The extension the key file chose: archives of any other extension are never read.
    for (const std::string& name : FilesEndingIn(dataFolder, g_ArchiveExtension)) {
        std::string path = dataFolder.folder + name;
        int64_t size = GameFileSizeOf(path);
        if (!ShouldPreloadArchive(budget, size)) continue;
        budget -= size;
        if (PreloadArchive(path) == 0) g_PreloadedArchives.push_back(path);
        ProcessMessages();
    }
}

int WinMainEntry(int argc, char** argv) {
    const ProgramArguments arguments = ReadProgramArguments(argc, argv);
    // Nothing has started yet: these end at once.
    if (arguments.action == ProgramArguments::Action::Help || arguments.action == ProgramArguments::Action::Version) {
        std::fputs((arguments.action == ProgramArguments::Action::Help ? UsageText() : VersionText()).c_str(), stdout);
        std::exit(0);
    }
    if (arguments.action == ProgramArguments::Action::Error) {
        ReportRefusedStart(arguments.error);
        std::exit(1);
    }
    IgnoreFileSizeLimitSignal();
    IgnoreBrokenPipeSignal();
    CatchCloseSignals();
    InstallServicePorts();
    const int started = GameMain(arguments);
    if (started == kStartRefusedOnTerminal) ShutdownAndExit(1);
    if (started != 0) {
        // The refusal was shown as the game's own message; the terminal learns where and how.
        std::fprintf(stderr, "zant-player: no game started from %s.\nTry \"zant-player --help\".\n",
                     arguments.gameFolder.empty() ? "the current folder"
                                                  : ("\"" + arguments.gameFolder + "\"").c_str());
        ShutdownAndExit(1);
    }
    FlushPendingSaveWrites();
    if (g_CoreState.runtime.request.end == ProgramEndRequest::Restart) RestartProgram();
    ShutdownAndExit(g_CoreState.runtime.request.end == ProgramEndRequest::Error ? 1 : 0);
}

namespace {

// Steps 1-3: the command line, each token read from its own argument.
void TakeCommandLine(const ProgramArguments& arguments) {
    g_CommandLine = arguments.commandLine;
    g_IsTestPlay = arguments.testPlay ? 1 : 0;
    g_GameInfo.SetDefaults();
    g_ProgramVersion = BuiltProgramVersion();
    g_DataFolderGiven = !arguments.dataFolder.empty();
    g_DataFolderName = g_DataFolderGiven ? arguments.dataFolder + "/" : "Data/";
}

// The start's one read of the game folder: the names its searches want (fonts and sound fonts),
// and the folder's index for every lookup there in another case, made before the first one.
NamesByEnding ListGameFolderForStart() {
    std::vector<std::string> endings = kGameFolderFontEndings;
    endings.push_back(kSoundFontEnding);
    return ListNamesByEnding(g_ExeFolder, endings);
}

// Steps 4-5 up to the game data: the folders, each checked before anything is written, and the
// game folder's names for the start's searches there. 0, or GameMain's result for a refused start.
int FindGameFolders(const ProgramArguments& arguments, NamesByEnding& gameFolder) {
    g_ExeFolder = RealFolderPath(arguments.gameFolder);
    if (g_ExeFolder.empty()) return -1;
    SetGameFolder(g_ExeFolder);
    SetLogFolder(g_ExeFolder);
    gameFolder = ListGameFolderForStart();
    if (g_DataFolderGiven) g_DataFolderName = DataFolderNameWithin(g_ExeFolder, g_DataFolderName);
    g_DataPath = g_ExeFolder + g_DataFolderName;
    ReachUserDataFolder();
    if (GameDataRefused(arguments.gameFolder, arguments.dataFolder)) return kStartRefusedOnTerminal;
    if (!GameDataStaysInside()) return -1;
    if (g_IsTestPlay == 1 && GameFileExists(g_ExeFolder + "Game_PosErrorStop.txt")) g_StartOptionFlags |= 1;
    return 0;
}

// Steps 14-19: Game.ini with its crash marker, display and window mode.
// The player's settings from "Game.ini"; its start marker.
int ReadGameIniSettings() {
    g_CoreState.systemState.SetDefaults();
    const int startMarker = ReadGameIni();
    g_GameIniLoaded = true;
    return startMarker;
}

void ReadPlayerSettings() {
    const int startMarker = ReadGameIniSettings();
    ScreenModeSettings& screen = PlatformScreenSettings();
    screen.displayIndex = g_DisplayNumber >= 1 ? g_DisplayNumber - 1 : -1;
    screen.windowed = g_WindowMode == 1;
    if (startMarker == 1) {
        g_WindowMode = 1;
        screen.windowed = true;
        ShowMessageBox(
            TranslateMessageUtf8(L"起動中です、初期化処理を行っています"),
            TranslateMessageUtf8(
                L"前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試しください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。"));
    }
    if (g_SoftMode != 1) WriteGameIni(1, 0);
}

// Steps 20-22: the window.
void OpenGameWindow() {
    SetStartupWindowTitle(-1);
    if (StartPlatform() == -1) {
        ShowMessageBox(
            TranslateMessageUtf8(L"エラー"),
            TranslateMessageUtf8(
                L"起動に失敗しました。\r\nすでにGame.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもGameを確認できない場合は、\r\n　Ctrl+Alt+Delの「タスクマネージャ」からGameプロセスを切ってください。"));
        WriteGameIni(0, 0);
        ShutdownAndExit();
    }
    SetStartupWindowTitle(0);
    ChooseDrawingForm();
    for (int i = 0; i < 11; ++i) WaitMilliseconds(16);
    g_PrivateFontFiles.clear();
}

// A close during the start ends it between two steps: in a crowded game folder a step may take a
// while, and the close must not wait for the rest of the start. It ends in order, as any close:
// "Game.ini" is read first when the start had not come to it, and written back at the end.
void EndStartIfClosed() {
    if (!IsWindowClosing()) return;
    if (!g_GameIniLoaded) ReadGameIniSettings();
    ShutdownAndExit(0);
}

// Step 27: MIDI, when the game uses it.
void OpenMidi(const NamesByEnding& gameFolder) {
    if (g_GameInfo.Options[3] != 1) return;
    if (LoadMidiSynthDll(SoundFontsAmong(gameFolder)) == 1) {
        ShowMessageBox(
            TranslateMessageUtf8(L"初期化失敗"),
            TranslateMessageUtf8(
                L"MIDI再生用のサウンドフォント（.sf2）が見つかりませんでした。\r\nパッケージ timgm6mb-soundfont か fluid-soundfont-gm をインストールするか、ゲームのフォルダに .sf2 ファイルを置いてください。\r\nMIDI再生なしで起動します。"),
            MessageBoxButtons::Ok);
        g_MidiEnabled = 0;
        return;
    }
    CreateMidiPlayer();
    MidiOpenDevice(g_GameInfo.Options[6] == 0 ? -1 : -1100, 0);
}

}  // namespace

int GameMain(const ProgramArguments& arguments) {
    TakeCommandLine(arguments);

    // 4-5: log, language, folders.
    SetLogEnabled(g_IsTestPlay == 1);
    g_UiLanguage = UiLanguageFromLocale();
    // Game.dat overwrites UiLanguage with the game's own language; the system language is the locale's.
    const char* systemLanguageName = g_UiLanguage == 0 ? "Japanese" : "English";
    g_DesktopColorDepth = 32;
    NamesByEnding gameFolder;
    if (const int refused = FindGameFolders(arguments, gameFolder); refused != 0) return refused;
    EndStartIfClosed();

    // 6-11: the game data and the archive settings.
    SetArchivesEnabled(true);
    MergeDownloadFolderInto(g_DataPath);
    // One read of the data folder serves the start's searches there, kept to the names they want.
    const NamesByEnding dataFolder = ListDataFolderForStart();
    EndStartIfClosed();
    if (!FindGameData(dataFolder)) return -1;
    ReachUserDataFolder();  // the key file may have chosen another archive extension
    if (std::string why = MissingBasicData(); !why.empty()) {
        ReportNoGameIn(arguments.gameFolder, why);
        return kStartRefusedOnTerminal;
    }
    // Only now: a refused start writes nothing into a folder that holds no game. Files of event
    // commands that a killed run left half-written go; a data folder the user named elsewhere
    // is the game's own too.
    RemoveUnfinishedWritesWithin(g_ExeFolder);
    if (g_DataFolderGiven) RemoveUnfinishedWritesWithin(g_DataPath);
    EndStartIfClosed();
    WriteTestPlayLog(L"Main 初期化開始\n");

    // 12-13: Game.dat, tile size and screen mode.
    LoadShown(LoadGameDat(g_ExeFolder + g_DataFolderName + "BasicData/" + "Game.dat", true));
    g_GameInfo.SystemLanguageName = systemLanguageName;
    g_MidiEnabled = 1;
    for (int i : {14, 15}) {
        if (static_cast<int8_t>(g_GameInfo.Options[i]) < 4) g_GameInfo.Options[i] = 4;
    }
    WriteTestPlayLog(L"ゲーム基本情報ファイル読み込み完了\n");
    ChooseScreenMode();

    ReadPlayerSettings();
    EndStartIfClosed();
    OpenGameWindow();

    // 23: fonts shipped with the game, from the start's one read of each folder.
    RegisterPrivateFonts(gameFolder, dataFolder);
    EndStartIfClosed();

    // 24-25: resident archives, error log.
    PreloadArchives(dataFolder);
    SetWindowCommandHook(WindowMessageHook);
    if (g_DisplayNumber < 1) FindStartMonitor();
    RemoveEntry(g_ExeFolder + "Game_ErrorLog.txt", false);
    SetStartupWindowTitle(1);

    // 26: the debug window on request.
    if (arguments.debugWindow && g_WindowMode != 0) OpenDebugWindow();

    OpenMidi(gameFolder);
    EndStartIfClosed();

    // 28-31: marker cleared, databases, the scene, then the game.
    WriteGameIni(0, 0);
    StopOnFatalLoad(LoadDatabases(false));
    LinkDatabases();
    GameScene scene;
    SetGraphicsRestoreCallback(ReloadScreenResources);
    WriteTestPlayLog(L"タイトル処理開始\n");
    RunGame(scene);
    return 0;
}
