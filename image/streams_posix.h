// The descriptor loops that the file classes share: transfers that go on after a partial count or
// an interrupted call, and an open that refuses folders.
#pragma once

#include <cstdint>

// Opens path with the open(2) flags given (close-on-exec added); -1 when it fails or names no
// regular file (errno EISDIR for a folder, platform::kNotAFileTarget for a pipe, a socket or a
// device). Such a file is never waited for: a pipe that nobody writes would hold a read for ever,
// a device would be read without end.
int PosixOpen(const char* path, int flags);

// Bytes transferred before the end of the file or an error.
int64_t PosixReadAll(int fd, void* buffer, int64_t count);
int64_t PosixWriteAll(int fd, const void* buffer, int64_t count);

// The size of the open file, or -1.
int64_t PosixFileSize(int fd);
