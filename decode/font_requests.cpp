/*
 * Answers a request to read a font file's faces: bounds come out of the request's body, the packed
 * faces go to the arena, and the reply carries only their size. The descriptor is closed on either
 * path before an answer goes out.
 */
#include "decode/font_requests.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "decode/decoder_reply.h"
#include "decode/font_faces.h"

static_assert(sizeof(FontFaceBounds) <= kDecoderBodyBytes && sizeof(FontFacesAnswer) <= kDecoderBodyBytes);

void AnswerFontRequest(const DecoderRequest& request, int fd) {
    if (request.kind != kReadFontFaces || fd < 0) {
        if (fd >= 0) close(fd);
        return Refuse(ImageLoadFault::Unreadable, request.serial);
    }
    FontFaceBounds bounds;
    std::memcpy(&bounds, request.body, sizeof bounds);
    const std::string packed = PackFontFaces(ReadFontFaces(fd, bounds));
    close(fd);
    // Written before the reply, whose size tells the reader the bytes are there.
    if (!WriteToArena(packed.data(), packed.size(), 0, request.arenaBytes))
        return Refuse(ImageLoadFault::Unreadable, request.serial);
    DecoderReply reply;
    reply.kind = DecoderReplyKind::FontFaces;
    const FontFacesAnswer answer{packed.size()};
    std::memcpy(reply.body, &answer, sizeof answer);
    Reply(reply, request.serial);
}
