// Every file the program writes for the user (pictures, documents, recordings, render outputs) is
// written whole or not at all: the bytes go to a fresh file beside the target, which takes the
// target's place in one rename once everything is on the disk. A full disk, a file-size limit, a
// read-only folder or a process killed half-way never leave a truncated file where the last good
// one was.
#pragma once

#include <functional>
#include <string>

namespace platform {

// write(fresh) fills the fresh file, an empty regular file made here beside path (never an
// existing file or a link), and answers whether it wrote everything. The fresh file gets the
// permissions of the file it replaces (or of a new file under the umask), is forced to the disk
// and renamed over path; a link at path is replaced, never followed. A write that fails or throws,
// or a file that cannot be placed, leaves no fresh file and path as it was. False on failure, with
// errno holding the cause (EIO when the writer failed without a system cause). A device or a pipe
// at path, or behind a link there (/dev/null, /dev/stdout), is written into directly instead, as
// nothing could replace it. Fresh files of path that an earlier writer left when it was killed
// half-way are removed first; the fresh file of a writer still at work is never taken for one.
bool WriteAtomically(const std::string& path, const std::function<bool(const std::string& fresh)>& write);

}  // namespace platform
