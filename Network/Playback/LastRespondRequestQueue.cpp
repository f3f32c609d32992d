/*
 * Lets a response through only when nothing is queued to be ignored and exactly one request is
 * counted.
 */
#include "Network/Playback/LastRespondRequestQueue.h"

namespace zelvo {

bool LastRespondRequestQueue::shouldNotifyResponse() const {
  return queueShouldIgnore().empty() && requestedCount() == 1;
}

}  // namespace zelvo
