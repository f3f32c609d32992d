#include "ViewControllers/Wall/WallLockOrder.h"

#include <cstdint>

#include "Foundation/Assert.h"

namespace zelvo {

namespace {

// Bit r: this thread holds the mutex of rank r.
thread_local uint32_t held = 0;

uint32_t bit(WallLockRank rank) { return uint32_t{1} << static_cast<unsigned>(rank); }

}  // namespace

void WallLockOrder::taking(WallLockRank rank) {
  // Every bit from this rank's up: a mutex of this rank or a later one is held.
  const uint32_t laterOrSame = ~(bit(rank) - 1);
  ZELVO_ASSERT((held & laterOrSame) == 0, "the wall's mutex of rank %u taken while holding ranks %#x",
               static_cast<unsigned>(rank), held);
  held |= bit(rank);
}

void WallLockOrder::released(WallLockRank rank) { held &= ~bit(rank); }

bool WallLockOrder::holds(WallLockRank rank) { return (held & bit(rank)) != 0; }

}  // namespace zelvo
