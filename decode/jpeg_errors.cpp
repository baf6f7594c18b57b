#include "decode/jpeg_errors.h"

#include <jerror.h>

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

namespace {
void JpegMessage(j_common_ptr info, int level) {
    // A file that ends early, or whose data stop at a marker (an end marker among them), is
    // padded by the library; we refuse it instead of showing grey.
    auto* err = reinterpret_cast<JpegError*>(info->err);
    const int code = err->manager.msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) err->truncated = true;
}
}  // namespace

jpeg_error_mgr* PrepareJpegErrors(JpegError& err) {
    jpeg_error_mgr* manager = jpeg_std_error(&err.manager);
    err.manager.error_exit = JpegFail;
    err.manager.emit_message = JpegMessage;
    err.truncated = false;
    return manager;
}
