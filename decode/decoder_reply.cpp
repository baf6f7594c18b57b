/*
 * Sends each reply as one packet and copies decoded bytes into the arena with offset writes, which
 * leave no shared file position to keep.
 */
#include "decode/decoder_reply.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

void Reply(DecoderReply reply, uint32_t serial) {
    reply.serial = serial;
    iovec part{&reply, sizeof reply};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // If the player is gone this fails without raising SIGPIPE, and the next receive ends the
    // loop.
    sendmsg(kDecoderSocketFd, &message, MSG_NOSIGNAL);
}

void Refuse(ImageLoadFault fault, uint32_t serial) {
    DecoderReply reply;
    reply.kind = DecoderReplyKind::Refused;
    reply.fault = static_cast<int32_t>(fault);
    Reply(reply, serial);
}

bool WriteToArena(const void* from, size_t bytes, uint64_t offset, uint64_t arenaBytes) {
    // With an arena of 100 and offset 90, 10 bytes fit and 11 do not; the subtraction cannot wrap.
    if (offset > arenaBytes || bytes > arenaBytes - offset) return false;
    const char* source = static_cast<const char*>(from);
    for (size_t done = 0; done < bytes;) {
        const ssize_t wrote = pwrite(kDecoderArenaFd, source + done, bytes - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}
