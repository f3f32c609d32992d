#pragma once
// Where a frame's picture or sound goes, read by the clients' network threads and by the
// decoding queues without the main thread: the main thread keeps here what they need of
// the wall's mapping table (each plane's client and camera), of its client records (each
// client's decoder count) and of the view (the selected plane). A plane's generation
// changes with every change of its binding, so a picture decoded for a binding that has
// gone meanwhile finds a generation other than the one it was sent off with, and is
// dropped. The view (which outlives the wall's controller) is reached only while the
// routes are open: the controller closes them before it goes. Clients are only compared
// by address here: a client is unbound from every plane and forgotten before its record
// (which holds it) goes, so no address can stand for a later one.
//
// Thread-safe: one mutex, held only for the table and, while delivering, the view's
// hand-over of the picture to its slots (which never waits).

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Decoder/VideoDecoder.h"
#include "Network/DateTime.h"
#include "Network/MediaFrame.h"
#include "ViewControllers/Store/WallPlaneCount.h"
#include "ViewControllers/Wall/LiveClientPort.h"
#include "ViewControllers/Wall/VideoViewPort.h"

namespace zelvo {

class PictureRoutes {
 public:
  struct Target {
    int64_t plane;
    uint64_t generation;
  };

  explicit PictureRoutes(VideoViewPort* view) : view_(view) {}

  // Main thread. Planes outside the wall are ignored.
  void bound(int64_t plane, const LiveClientPort* client, int64_t camera);
  void unbound(int64_t plane);
  // 0 forgets the client.
  void setDecoderCount(const LiveClientPort* client, int64_t count);
  void setSelectedPlane(int64_t plane);
  // Nothing reaches the view from here on.
  void close();
  // The time of the last picture delivered to the plane under its present binding.
  std::optional<DateTime> frameTime(int64_t plane);

  // Any thread. The planes showing the client's camera, in plane order, as bound now;
  // none for a camera without a decoder slot (a channel from the wire is not trusted).
  std::vector<Target> videoTargets(const LiveClientPort* client, int64_t camera);
  // The selected plane's camera when it is the client's and the sound is related to it
  // (a camera beyond 31 has no bit in the frame's mask).
  std::optional<int64_t> selectedCameraForSound(const LiveClientPort* client, const MediaFrame& frame);

  // A decoding queue: the picture to each target whose binding has not changed since,
  // at this vertical scale. The client is only asked whether it is down, and only while
  // a plane still binds it (its record, which holds it, outlives its bindings).
  void deliver(const std::vector<Target>& to, const LiveClientPort* client, const DecodedVideoFrame& picture,
               float verticalScale, const DateTime& time);

 private:
  struct Binding {
    const LiveClientPort* client = nullptr;
    int64_t camera = -1;
  };

  bool changedLocked(int64_t plane);

  std::mutex mutex_;
  VideoViewPort* view_;
  std::array<uint64_t, WallPlaneCount> generations_{};
  std::array<std::optional<DateTime>, WallPlaneCount> frameTimes_{};
  std::array<Binding, WallPlaneCount> bindings_{};
  std::map<const LiveClientPort*, int64_t> decoderCounts_;
  int64_t selectedPlane_ = -1;
};

}  // namespace zelvo
