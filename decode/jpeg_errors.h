#pragma once
// libjpeg's errors as our readers and writers take them: an error jumps back to the caller's
// setjmp, and the warnings of a file that ends early mark it truncated.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
};

// Each reader and writer sets its own jump before calling the library.
jpeg_error_mgr* PrepareJpegErrors(JpegError& err);
// Ends the library's call at the caller's setjmp.
[[noreturn]] void JpegFail(j_common_ptr info);
