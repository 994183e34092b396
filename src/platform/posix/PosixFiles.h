// Open files and folders of the POSIX platform: reading, writing through a temporary name,
// folder handles whose every action is relative to the open folder, and renames that never
// replace.
#pragma once

#include <fcntl.h>

#include <memory>
#include <string>

#include "platform/Env.h"

namespace quillane {

// Renames from (from_fd, from) to (to_fd, to). Without replace an existing target is never
// replaced (EEXIST), also on file systems without an atomic no-replace rename.
int PosixRenameAt(int from_fd, const std::string& from, int to_fd, const std::string& to,
                  bool replace);

// How a file is opened for reading: the last component must be the regular file that was listed,
// never a link put there since, and a FIFO in its place must not block.
constexpr int kPosixReadFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// 0 when the open descriptor is a regular file, EINVAL for anything else, errno when it cannot
// be examined.
int PosixCheckRegular(int fd);

// A readable file over an open descriptor (taken over).
std::unique_ptr<ReadableFile> PosixReadableFileFor(int fd);
// The same for an opened descriptor that must be a regular file: EINVAL (and the descriptor
// closed) for anything else, errno when it cannot be examined, 0 with the file set otherwise.
// A descriptor of -1 gives the errno of the open that failed.
int PosixRegularFileFor(int fd, std::unique_ptr<ReadableFile>& file);

// A batch reader through an io_uring, falling back on plain for whatever the ring cannot do;
// plain itself where this process may not use rings.
std::unique_ptr<BatchReader> PosixRingReader(std::unique_ptr<BatchReader> plain);

// Opens the folder at path (any length; links followed).
int PosixOpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder);

// Starts an atomic file for path; a symbolic link at path is written through to its target.
int PosixCreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file);

}  // namespace quillane
