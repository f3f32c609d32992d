#pragma once
// Opening a file that must be a plain file, as the store and the preferences are. A FIFO,
// a device or a socket put in its place is refused at once: opening a FIFO waits for a
// writer and reading a device may never end, and either would hold the start for ever.

#include <sys/stat.h>
#include <QString>

namespace zelvo {

// The descriptor of `path` opened with `flags` (O_CLOEXEC, O_NOCTTY and O_NONBLOCK are
// added, so the open itself never waits), checked with fstat on what was opened, not on
// what the path named a moment before; *status is what fstat gave. On failure -1, with
// the reason in words in *problem and errno set (ENOENT for a missing file, EINVAL for a
// file that is not plain).
int openPlainFile(const QString& path, int flags, QString* problem, struct stat* status = nullptr);

// The words for a file that is not a plain file.
QString notAPlainFileReason();

}  // namespace zelvo
