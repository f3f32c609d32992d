#pragma once
// The planes of the video wall: eight by eight at the largest layout. The store keeps a
// favourite's planes and a site's cameras below it, the wall routes and shows that many,
// and discovery gives a recorder no more cameras than it can show.

#include <cstdint>

namespace zelvo {

inline constexpr int64_t WallPlaneCount = 64;

}  // namespace zelvo
