#include "decode/sound_requests.h"

#include <unistd.h>

#include "decode/decoder_reply.h"

void AnswerSoundRequest(const DecoderRequest& request, int fd) {
    if (fd >= 0) close(fd);
    Refuse(ImageLoadFault::Unreadable, request.serial);
}
