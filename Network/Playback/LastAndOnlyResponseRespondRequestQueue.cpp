/*
 * Lets a response through when nothing is queued to be ignored and at most one request is counted,
 * zero included.
 */
#include "Network/Playback/LastAndOnlyResponseRespondRequestQueue.h"

namespace zelvo {

bool LastAndOnlyResponseRespondRequestQueue::shouldNotifyResponse() const {
  return queueShouldIgnore().empty() && requestedCount() <= 1;
}

}  // namespace zelvo
