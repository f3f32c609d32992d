/*
 * Opens a path with close-on-exec, no-controlling-terminal and non-blocking flags added, then
 * keeps the descriptor only if fstat shows a regular file; each failure closes what was opened,
 * sets errno and words the reason.
 */
#include "ViewControllers/Store/PlainFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace zelvo {

QString notAPlainFileReason() { return QStringLiteral("It is not a plain file."); }

int openPlainFile(const QString& path, int flags, QString* problem, struct stat* status) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Saved first, because strerror and the string conversion may change errno before it is
    // restored for the caller.
    const int failure = errno;
    if (problem) *problem = QString::fromLocal8Bit(std::strerror(failure));
    errno = failure;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int failure = errno;
    ::close(fd);
    if (problem) *problem = QString::fromLocal8Bit(std::strerror(failure));
    errno = failure;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (problem) *problem = notAPlainFileReason();
    errno = EINVAL;
    return -1;
  }
  if (status) *status = st;
  return fd;
}

}  // namespace zelvo
