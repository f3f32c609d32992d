/*
 * Lets a response through only when nothing is queued to be ignored and at least one request is
 * counted.
 */
#include "Network/Playback/AllRespondRequestQueue.h"

namespace zelvo {

bool AllRespondRequestQueue::shouldNotifyResponse() const {
  return queueShouldIgnore().empty() && requestedCount() >= 1;
}

}  // namespace zelvo
