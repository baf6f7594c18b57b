#include "net/download.h"

#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "data/common_event.h"
#include "i18n/message_dictionary.h"
#include "interpreter/event_interpreter.h"
#include "core/execution_point.h"
#include "world/current_map.h"

DownloadRequest g_DownloadRequest;
std::array<int32_t, 6> g_DownloadProgress{-1, -1, -1, -1, -1, -1};
int32_t g_DownloadStatusCode = -1;

namespace {

bool busy = false;

bool HoldsWait(EventInterpreter& context, const int32_t* wait) {
    if (&context.downloadWait == wait) return true;
    for (EventInterpreter& child : context.children) {
        if (HoldsWait(child, wait)) return true;
    }
    return false;
}

// The waiting context may have ended or been rebuilt (a reset, a map change) since the request
// began: the wait is written only while a live context still holds it.
void ReleaseWait() {
    int32_t* wait = g_DownloadRequest.wait;
    g_DownloadRequest.wait = nullptr;
    if (wait == nullptr) return;
    bool live = HoldsWait(g_SystemState.mainInterpreter, wait);
    for (ParallelCommonSlot& slot : g_CurrentMap.parallelSlots) {
        for (EventInterpreter& context : slot.interpreters) live = live || HoldsWait(context, wait);
    }
    if (live) *wait = 0;
}

// The report names the request's execution point, not whatever runs at the poll.
void ReportFailure() {
    const int savedEvent = RunningMapEventId;
    const int savedCommon = RunningCommonEventId;
    EventInterpreter* savedContext = RunningInterpreter;
    RunningMapEventId = g_DownloadRequest.eventId;
    RunningCommonEventId = g_DownloadRequest.commonId;
    RunningInterpreter = nullptr;
    ShowErrorBox(true, FormatString(TranslateMessageUtf8(L"ファイル %s のダウンロードに失敗しました"),
                                    g_DownloadRequest.url.c_str()),
                 DescribeExecutionPoint(), "");
    RunningMapEventId = savedEvent;
    RunningCommonEventId = savedCommon;
    RunningInterpreter = savedContext;
}

}  // namespace

bool StartDownload(const std::string& url, const std::string& target, uint8_t modeBit, int32_t destination,
                   int32_t* wait, uint8_t post, const std::string& postBody, uint8_t receivedText) {
    if (busy) return false;
    DownloadRequest& request = g_DownloadRequest;
    request.url = url;
    request.target = target;
    request.modeBit = modeBit;
    request.destination = destination;
    request.wait = wait;
    request.post = post;
    request.postBody = postBody;
    request.receivedText = receivedText;
    busy = true;
    g_DownloadProgress = {0, -1, 0, 0, -1, 0};
    if (wait != nullptr) *wait = 1;
    return true;
}

bool IsDownloadBusy() { return busy; }

void AbortDownload() {
    if (!busy) return;
    busy = false;
    g_DownloadProgress.fill(-1);
    // A context waiting for the aborted download would otherwise wait for ever.
    ReleaseWait();
}

void PollDownload() {
    if (!busy) return;
    // No worker can fetch anything yet: every request ends as failed.
    g_DownloadProgress[5] = -1;
    busy = false;
    ReportFailure();
    ReleaseWait();
}
