#include "platform/font_face_client.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/decoder_connection.h"
#include "platform/font_stream.h"
#include "platform/window.h"
#include "decode/byte_source.h"
#include "decode/font_requests.h"

namespace {

// What a planted fault's file begins with, and the kind it sends: DecodeImage for none.
DecoderRequestKind PlantedKind(const FontFile& file) {
    char head[32] = {};
    const int64_t got = ReadDescriptorAt(file.fd.fd, 0, head, sizeof head);
    return got > 0 ? TestFaultKindOf(head, static_cast<size_t>(got)) : DecoderRequestKind::DecodeImage;
}

class FontFaceClient {
public:
    bool Read(const FontFile& file, const FontFaceBounds& bounds, FontFacesRead& read);
    bool TestFaultsOn() const { return connection_.TestFaultsOn(); }
    void SetBudget(int ms) { budgetMs_ = ms > 0 ? ms : kFontFacesBudgetMs; }
    void ReadHere(bool here) { here_ = here; }
    std::mutex& Lock() { return connection_.Lock(); }

private:
    // The answer to `request`, with `fd` riding on it: false, the decoder ended, when none came.
    bool Ask(DecoderRequest& request, int fd, DecoderReply& reply);

    DecoderConnection connection_;
    int budgetMs_ = kFontFacesBudgetMs;
    bool here_ = false;
};

bool FontFaceClient::Ask(DecoderRequest& request, int fd, DecoderReply& reply) {
    request.serial = connection_.NextSerial();
    if (!connection_.Send(request, fd)) return false;
    const DecoderAnswer answer =
        connection_.Wait(reply, request.serial, DecoderNowMs() + budgetMs_, WindowDuringWait::Answered);
    if (answer == DecoderAnswer::Reply) return true;
    connection_.End();
    return false;
}

bool FontFaceClient::Read(const FontFile& file, const FontFaceBounds& bounds, FontFacesRead& read) {
    read = FontFacesRead();
    if (here_) {
        // The same bytes as the decoder's answer, read back the same way.
        const std::string packed = PackFontFaces(ReadFontFaces(file.fd.fd, bounds));
        return UnpackFontFaces(packed.data(), packed.size(), read);
    }
    // Once the window closes no face is wanted: the decoder is not asked.
    if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return false;
    DecoderRequest request;
    DecoderReply reply;
    const DecoderRequestKind planted = TestFaultsOn() ? PlantedKind(file) : DecoderRequestKind::DecodeImage;
    if (planted != DecoderRequestKind::DecodeImage) {
        request.kind = planted;
        Ask(request, -1, reply);
        return false;
    }
    if (!connection_.arena().Hold(kMostFontFacesBytes)) return false;
    request.kind = kReadFontFaces;
    request.arenaBytes = connection_.arena().Size();
    std::memcpy(request.body, &bounds, sizeof bounds);
    if (!Ask(request, file.fd.fd, reply) || reply.kind != DecoderReplyKind::FontFaces) return false;
    FontFacesAnswer answer;
    std::memcpy(&answer, reply.body, sizeof answer);
    // The decoder's word is checked, not trusted.
    if (answer.bytes > kMostFontFacesBytes) return false;
    const void* bytes = connection_.arena().Mapped(answer.bytes);
    return bytes && UnpackFontFaces(bytes, answer.bytes, read);
}

FontFaceClient& Client() {
    // Never destroyed: the decoder ends with the player.
    static FontFaceClient* client = new FontFaceClient;
    return *client;
}

}  // namespace

bool ReadFontFacesApart(const FontFile& file, const FontFaceBounds& bounds, FontFacesRead& read) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().Read(file, bounds, read);
}

bool PlantsDecoderFault(const FontFile& file) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().TestFaultsOn() && PlantedKind(file) != DecoderRequestKind::DecodeImage;
}

void ReadFontFacesHereForTests(bool here) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().ReadHere(here);
}

void SetFontFacesBudgetForTests(int milliseconds) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().SetBudget(milliseconds);
}
