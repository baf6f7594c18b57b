#pragma once
// The limits the decoder process sets on itself before its first request, which hold whatever a
// library does with a file: no new privileges, a filter of system calls, its memory and processor
// bounded, no descriptor but those it was given.
#include <cstdint>
#include <string>

// The address space the decoder may use: the largest picture the bounds admit (256 MiB of
// pixels) beside what its decoder holds at once (libjpeg's coefficients of a progressive file, at
// most 256 MiB more), and the program itself.
constexpr uint64_t kDecoderAddressSpaceBytes = uint64_t{768} << 20;
// Processor seconds one request may take before the kernel ends the decoder: only a backstop,
// since the player ends a request past its own wall-clock budget first.
constexpr int kDecoderProcessorSecondsPerRequest = 60;

// The address sanitizer's options of the decoder, its whole ASAN_OPTIONS: an address-space limit cannot stand beside AddressSanitizer's shadow, leak checking at
// the end needs ptrace, which the filter refuses, and a freed block kept in quarantine would
// count against the data limit.
constexpr const char* kDecoderSanitizerOptions =
    "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=320:quarantine_size_mb=16:"
    "symbolize=0:handle_abort=0";

// Sets every limit it can; what a machine refused is named in the result, empty when all held.
// `described`, when given, receives the limits set, for the line on standard error.
std::string EnterDecoderSandbox(int socketFd, std::string* described);
// The limit of processor time from now: a request's own backstop.
void BoundProcessorForRequest();
