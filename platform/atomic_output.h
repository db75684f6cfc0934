// Every file the program writes for the user (pictures, documents, recordings, render outputs) is
// written whole or not at all: the bytes go to a fresh file in the target's folder, which takes the
// target's place in one step once everything is on the disk. A full disk, a file-size limit, a
// read-only folder or a process killed half-way never leave a truncated file where the last good
// one was.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Fills the fresh file, opened by the name given, and answers whether it wrote everything.
using FreshWriter = std::function<bool(const std::string& fresh)>;

// Each call gives the next name to try, best first; an empty name ends them.
using NextName = std::function<std::string()>;

// Where a written file goes: in the place of whatever a path names, replacing it; or, as a new
// file, under the first of a list of names that names nothing at the moment the file is placed,
// replacing nothing (a name another process takes meanwhile passes to the next one).
struct SOutputTarget {
    SOutputTarget(const std::string& path) : path(path) {}  // NOLINT: a path is the common target
    SOutputTarget(const char* path) : path(path) {}         // NOLINT
    // The names all lie in one folder; placed receives the name taken (on failure, the last tried).
    SOutputTarget(NextName names, std::string& placed) : names(std::move(names)), placed(&placed) {}

    std::string path;
    NextName names;
    std::string* placed = nullptr;
};

// write(fresh) fills the fresh file, an empty regular file made here in the target's folder (never
// an existing file or a link), and answers whether it wrote everything. The fresh file gets the
// permissions of the file it replaces (or of a new file under the umask), is forced to the disk
// and takes its place; a link at the target is replaced, never followed. A write that fails or
// throws, or a file that cannot be placed, leaves no fresh file and the target as it was. False on
// failure, with errno holding the cause (EIO when the writer failed without a system cause; EEXIST
// when every name of a new file was taken). A path target that is a pipe, a socket or a device,
// or a link to one, is refused before anything opens it (errno kNotAFileTarget): opening a pipe to
// write waits for a reader that may never come, and a file put in its place would end what it is.
//
// Where the filesystem allows, the fresh file has no name until it is placed, so a writer killed
// half-way leaves nothing; elsewhere it is named as IsFreshFileName says. Named fresh files in the
// folder that no living writer holds (left by writers killed half-way, for any target) are removed
// first; nothing else is ever removed.
bool WriteAtomically(const SOutputTarget& target, const FreshWriter& write);

// The errno of a target refused for being no regular file and no folder.
constexpr int kNotAFileTarget = ENXIO;

// What a file that is neither a regular file nor a folder is, in the words of the line that
// refuses it: "not a regular file (a named pipe)", "(a device)", "(a socket)".
std::string NotARegularFileText(mode_t mode);
// The same in other words (a box's, in the program's language).
using NotAFileWording = std::string (*)(mode_t mode);

// The cause of a failed read or write of path in words, from the errno the failure left: a file
// refused for being no regular file is named by its kind in words, any other cause by the
// system's text; empty for 0.
std::string FileFailureCause(const std::string& path, int err, NotAFileWording words = NotARegularFileText);

// Whether a file name (without folder) is one that only the fresh files of this program are given.
bool IsFreshFileName(std::string_view name);

// Whether fresh files may start without a name where the filesystem allows it (the default). The
// tests of the named way, which every filesystem takes, turn it off.
void AllowUnnamedFreshFiles(bool allowed);

}  // namespace platform
