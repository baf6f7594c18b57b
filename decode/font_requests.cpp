#include "decode/font_requests.h"

#include <unistd.h>

#include "decode/decoder_reply.h"

void AnswerFontRequest(const DecoderRequest& request, int fd) {
    if (fd >= 0) close(fd);
    Refuse(ImageLoadFault::Unreadable, request.serial);
}
