#include "net/download.h"

#include <system_error>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/world_state.h"

// process-wide: a reset ends its transfer; the values of the last answer stay readable.
DownloadRequest g_DownloadRequest;

namespace {

constexpr int kAbortWaitMs = 300;
constexpr size_t kMaxFileNameBytes = 255;
const char* const kUserAgent = "ZANT RPG EDITOR";
const char* const kDefaultContentType = "application/x-www-form-urlencoded";

bool HoldsWait(EventInterpreter& context, const int32_t* wait) {
    if (&context.downloadWait == wait) return true;
    for (EventInterpreter& child : context.children) {
        if (HoldsWait(child, wait)) return true;
    }
    return false;
}

bool AnyContextHoldsWait(const int32_t* wait) {
    if (HoldsWait(g_InterpreterState.mainInterpreter, wait)) return true;
    for (ParallelCommonSlot& slot : g_WorldState.currentMap.parallelSlots) {
        for (EventInterpreter& context : slot.interpreters) {
            if (HoldsWait(context, wait)) return true;
        }
    }
    for (Game_Event& event : g_WorldState.currentMap.events) {
        for (EventInterpreter& context : event.interpreters) {
            if (HoldsWait(context, wait)) return true;
        }
    }
    return false;
}

// The waiting context may have ended or been rebuilt (a reset, a map change) since the request
// began: the wait is written only while a live context still holds it.
void ReleaseWait() {
    int32_t* wait = g_DownloadRequest.callerBusyFlag;
    g_DownloadRequest.callerBusyFlag = nullptr;
    if (wait != nullptr && AnyContextHoldsWait(wait)) *wait = 0;
}

// Runs `work` as if the request's own context were running: its reports name where the request
// was made, not whatever runs at the poll.
template <typename Work>
void AtRequestExecutionPoint(Work work) {
    const int savedEvent = g_CoreState.runningMapEventId;
    const int savedCommon = g_CoreState.runningCommonEventId;
    EventInterpreter* savedContext = g_CoreState.runningInterpreter;
    g_CoreState.runningMapEventId = g_DownloadRequest.eventId;
    g_CoreState.runningCommonEventId = g_DownloadRequest.commonEventId;
    g_CoreState.runningInterpreter = nullptr;
    work();
    g_CoreState.runningMapEventId = savedEvent;
    g_CoreState.runningCommonEventId = savedCommon;
    g_CoreState.runningInterpreter = savedContext;
}

void RunClosingSteps() {
    DownloadRequest& request = g_DownloadRequest;
    request.totalBytes = request.bytesReceived = request.result = -1;
    request.busy = 0;
    ReleaseWait();
}

// The text after the last "/" of the URL without its query; "index.htm" for a URL that names a
// folder; empty when the URL has no "/" after its first byte.
std::string FileNameFromUrl(const std::string& url) {
    const std::string base = url.substr(0, url.find('?'));
    const size_t slash = base.size() > 1 ? base.find_last_of('/', base.size() - 1) : std::string::npos;
    if (slash == std::string::npos || slash == 0) return base.size() <= 1 ? "index.htm" : "";
    return slash + 1 < base.size() ? base.substr(slash + 1) : "index.htm";
}

// A name taken from a URL becomes a file in a folder of the game: it must stay one plain name.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
    }
    return true;
}

bool IsLocalUrl(const std::string& url) {
    for (const char* prefix : {"http://localhost:", "https://localhost:", "http://localhost/", "https://localhost/"}) {
        if (url.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Within 30 seconds the second request waits 200 ms, up to 3400 ms from the seventh on.
void WaitForRequestRate() {
    std::array<int32_t, 7>& seconds = g_DownloadRequest.requestSeconds;
    const int32_t now = GetMilliseconds() / 1000;
    for (size_t slot = seconds.size() - 1; slot > 0; --slot) seconds[slot] = seconds[slot - 1];
    seconds[0] = now;
    static constexpr std::array<int, 7> kSlotWaits = {0, 200, 200, 0, 1000, 1000, 1000};
    for (size_t slot = 1; slot < seconds.size(); ++slot) {
        if (seconds[slot] >= now - kRecentRequestSeconds) WaitMilliseconds(kSlotWaits[slot]);
    }
}

void SplitPostBody(const std::string& data, HttpRequest& http) {
    http.contentType = kDefaultContentType;
    http.postBody = data.substr(0, data.find('\0'));
    const size_t open = http.postBody.find("<<CONTENT>>");
    if (open == std::string::npos) return;
    const size_t typeStart = open + std::string("<<CONTENT>>").size();
    const size_t close = http.postBody.find("<<CONTENT_END>>", typeStart);
    if (close == std::string::npos) return;
    http.contentType = http.postBody.substr(typeStart, close - typeStart);
    http.postBody = http.postBody.substr(close + std::string("<<CONTENT_END>>").size());
}

HttpRequest HttpRequestFor(const DownloadRequest& request) {
    HttpRequest http;
    http.url = request.url;
    http.userAgent = kUserAgent;
    http.post = request.isPost != 0;
    if (http.post) SplitPostBody(request.postBody, http);
    // The proxy of "Game.ini" as it stands now: the game may change it while the worker runs.
    if (g_ProxyHost == "NO") {
        http.proxyMode = HttpProxyMode::Direct;
    } else if (!g_ProxyHost.empty()) {
        http.proxyMode = HttpProxyMode::Named;
        http.proxy = g_ProxyHost + ":" + (g_ProxyPort.empty() ? "80" : g_ProxyPort);
    }
    return http;
}

std::shared_ptr<DownloadJob> JobFor(const DownloadRequest& request) {
    auto job = std::make_shared<DownloadJob>();
    job->http = HttpRequestFor(request);
    job->stringOnly = request.stringOnly;
    job->keepText = request.targetVariable > 0 ? 1 : 0;
    job->isLocal = request.isLocal;
    job->gameFolder = g_ExeFolder;
    job->targetPath = ReplaceAll(request.targetPathArgument, "\\", "/");
    job->fileName = IsValidUtf8(request.fileName.c_str()) ? request.fileName : GameTextToUtf8(request.fileName);
    job->startTime = request.startTime;
    job->requestSeconds = request.requestSeconds;
    return job;
}

void CopyProgress(const DownloadJob& job, DownloadRequest& request) {
    request.bytesReceived = job.bytesReceived.load();
    request.totalBytes = job.totalBytes.load();
    request.totalKnown = job.totalKnown.load() ? 1 : 0;
    request.bytesPerSecond = job.bytesPerSecond.load();
    request.elapsedSeconds = job.elapsedSeconds.load();
    request.remainingSeconds = job.remainingSeconds.load();
    request.result = job.result.load();
    request.statusCode = job.statusCode.load();
}

// The received text as the game's variable takes it: up to its first zero byte, in UTF-8, with
// its text codes expanded. Done here on the main thread, where a faulty code may be reported.
void StoreText(const std::string& body) {
    DownloadRequest& request = g_DownloadRequest;
    std::string text = body.substr(0, body.find('\0'));
    if (request.convertFromCodePage) text = CodePageToUtf8(text, nullptr, request.codePageLocale);
    AtRequestExecutionPoint([&] {
        text = ExpandTextCodes(text, request.eventId, request.commonEventId, request.mapId);
        g_InterpreterState.variables.SetString(request.targetVariable, nullptr, text);
    });
}

void TakeOverEndedRequest() {
    DownloadRequest& request = g_DownloadRequest;
    std::shared_ptr<DownloadJob> job = request.worker.Finish();
    if (job->result.load() != 1) {
        ReportDownloadError(job->errorLine1, job->errorLine2, "");
        return;
    }
    if (request.targetVariable > 0) StoreText(job->body.bytes());
    request.busy = 0;
    ReleaseWait();
}

}  // namespace

DownloadWorker& DownloadWorker::operator=(DownloadWorker&& other) noexcept {
    if (this != &other) {
        Stop();
        thread_ = std::move(other.thread_);
        job_ = std::move(other.job_);
    }
    return *this;
}

bool DownloadWorker::Start(std::shared_ptr<DownloadJob> job) {
    Stop();
    try {
        thread_ = std::thread([job] {
            RunDownload(*job);
            job->ended = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    job_ = std::move(job);
    return true;
}

bool DownloadWorker::CancelAndWait(int milliseconds) {
    if (job_ == nullptr) return true;
    job_->cancel = true;
    const int end = GetMilliseconds() + milliseconds;
    while (!job_->ended.load() && GetMilliseconds() < end) WaitMilliseconds(1);
    if (!job_->ended.load()) return false;
    Finish();
    return true;
}

std::shared_ptr<DownloadJob> DownloadWorker::Finish() {
    if (thread_.joinable()) thread_.join();
    return std::move(job_);
}

void DownloadWorker::Stop() {
    if (job_ != nullptr) job_->cancel = true;
    Finish();
}

bool StartDownload(const std::string& url, const std::string& targetPath, uint8_t stringOnly, int32_t targetVariable,
                   int32_t* callerBusyFlag, uint8_t isPost, const std::string& postBody, uint8_t convertFromCodePage) {
    DownloadRequest& request = g_DownloadRequest;
    if (request.lingering.Ended()) request.lingering.Finish();
    if (request.busy || request.lingering.Running()) return false;
    request.busy = 1;
    request.callerBusyFlag = callerBusyFlag;
    if (callerBusyFlag != nullptr) *callerBusyFlag = 1;
    request.stringOnly = stringOnly;
    request.url = url;
    request.isPost = isPost;
    request.postBody = postBody;
    request.convertFromCodePage = convertFromCodePage;
    request.codePageLocale = GameLocale;
    request.isLocal = IsLocalUrl(url) ? 1 : 0;
    if (targetPath.find(':') != std::string::npos || targetPath.find("..") != std::string::npos) {
        if (g_IsTestPlay == 1) {
            ReportDownloadError(
                TranslateMessageUtf8(L"[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                TranslateMessageUtf8(L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                DescribeExecutionPoint());
        } else {
            RunClosingSteps();
        }
        return true;
    }
    const std::string fileName = FileNameFromUrl(url);
    const std::string slashed = ReplaceAll(targetPath, "\\", "/");
    const bool namesFile = !stringOnly && (slashed.empty() || slashed.back() == '/');
    if (fileName.empty() || (namesFile && !IsPlainFileName(fileName))) {
        ReportDownloadError(TranslateMessageUtf8(L"URLにファイル名が指定されていません"), "URL : " + url, "");
        return true;
    }
    request.fileName = fileName;
    request.targetPathArgument = targetPath;
    request.targetVariable = targetVariable;
    request.bytesReceived = request.totalBytes = request.bytesPerSecond = 0;
    request.totalKnown = 0;
    request.elapsedSeconds = request.remainingSeconds = 0;
    request.startTime = GetMilliseconds();
    if (!request.isLocal) WaitForRequestRate();
    request.result = 0;
    if (!request.worker.Start(JobFor(request))) RunClosingSteps();
    return true;
}

void ReportDownloadError(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (!line1.empty() || !line2.empty() || !line3.empty()) {
        AtRequestExecutionPoint([&] { ShowErrorBox(true, line1, line2, line3); });
    }
    RunClosingSteps();
}

bool IsDownloadBusy() { return g_DownloadRequest.busy != 0; }

void PollDownload() {
    DownloadRequest& request = g_DownloadRequest;
    if (request.lingering.Ended()) request.lingering.Finish();
    if (request.worker.Running()) CopyProgress(*request.worker.job(), request);
    request.published = {request.bytesReceived,
                         request.totalKnown || request.totalBytes != kDownloadSizeCap ? request.totalBytes : -1,
                         request.bytesPerSecond,
                         request.elapsedSeconds,
                         request.remainingSeconds,
                         request.result};
    if (request.busy && request.worker.Ended()) TakeOverEndedRequest();
}

void AbortDownload() {
    DownloadRequest& request = g_DownloadRequest;
    if (!request.worker.Running()) return;
    if (request.worker.Ended()) {
        // Nothing is left to cut short: the outcome is taken over now, as the next poll would,
        // so that the text is kept and a new request of the same frame finds the service free.
        CopyProgress(*request.worker.job(), request);
        TakeOverEndedRequest();
        return;
    }
    DownloadWorker running = std::move(request.worker);
    if (!running.CancelAndWait(kAbortWaitMs)) request.lingering = std::move(running);
    RunClosingSteps();
    request.published[5] = -1;
}

void EndDownloads() {
    DownloadRequest& request = g_DownloadRequest;
    // The game ends: what ended or still runs is dropped, never handed to the next game.
    if (request.worker.Running()) request.published[5] = -1;
    request.worker.Stop();
    request.lingering.Stop();
    if (request.busy) RunClosingSteps();
}
