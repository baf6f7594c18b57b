#include "decode/midi_requests.h"

#include <unistd.h>

#include "decode/decoder_reply.h"

void AnswerMidiRequest(const DecoderRequest& request, int fd) {
    if (fd >= 0) close(fd);
    Refuse(ImageLoadFault::Unreadable, request.serial);
}
