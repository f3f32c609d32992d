// Preloaded into a process (LD_PRELOAD), it makes every flock fail as on a file system
// without such locks (some network and FUSE file systems): ENOLCK. Qt's own lock files
// call it too, so the whole process sees that file system.

#include <cerrno>

extern "C" int flock(int /*fd*/, int /*operation*/) {
  errno = ENOLCK;
  return -1;
}
