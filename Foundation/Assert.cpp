/*
 * Turns a failed precondition or assertion into one line in the system log, repeated on standard
 * error, and then aborts. The line names the function, a short source name, the line and the
 * condition, and for assertions an optional formatted message. sourceName builds the short name in
 * a scratch buffer that the caller owns, and preconditionFailed reuses that buffer for its second
 * line.
 */
#include "Foundation/Assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Foundation/Log.h"

namespace zelvo {

// A path that starts with ZELVO_SOURCE_ROOT loses the root. Any other path loses its leading "../"
// and "./" steps, so "../../Network/ByteBuffer.cpp" becomes "Network/ByteBuffer.cpp".
const char* sourceName(const char* path, char* scratch, unsigned scratchSize) {
  const char* root = ZELVO_SOURCE_ROOT;
  size_t rootLength = std::strlen(root);
  const char* name = path;
  if (std::strncmp(path, root, rootLength) == 0) {
    name = path + rootLength;
  } else {
    // A compiler cache may hand the compiler the source relative to the build
    // directory ("../../Network/ByteBuffer.cpp"), which lies inside the project.
    while (std::strncmp(name, "../", 3) == 0 || std::strncmp(name, "./", 2) == 0) name += name[1] == '.' ? 3 : 2;
  }
  // A name longer than scratchSize - 1 is cut short here.
  std::snprintf(scratch, scratchSize, "%s", name);
  // Only a dot with no slash after it is cut, so a dot in a directory name, as in "a.b/c", stays.
  if (char* dot = std::strrchr(scratch, '.'); dot && !std::strchr(dot, '/')) *dot = '\0';
  return scratch;
}

void preconditionFailed(const char* function, const char* file, int line, const char* condition) {
  char scratch[512];
  zelvoLog("*** Assertion failure in %s, %s:%d: Invalid parameter not satisfying: %s", function,
           sourceName(file, scratch, sizeof scratch), line, condition);
  // scratch still holds the name that sourceName wrote above.
  std::fprintf(stderr, "*** Assertion failure in %s, %s:%d: Invalid parameter not satisfying: %s\n", function, scratch,
               line, condition);
  std::abort();
}

void assertionFailed(const char* function, const char* file, int line, const char* condition, const char* format, ...) {
  char scratch[512];
  // With no format the message stays empty, and the line ends with "(cond) ".
  char message[1024] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    // A message past 1023 characters is cut short.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  const char* name = sourceName(file, scratch, sizeof scratch);
  zelvoLog("*** Assertion failure in %s, %s:%d: (%s) %s", function, name, line, condition, message);
  std::fprintf(stderr, "*** Assertion failure in %s, %s:%d: (%s) %s\n", function, name, line, condition, message);
  std::abort();
}

}  // namespace zelvo
