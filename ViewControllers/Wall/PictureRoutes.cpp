/*
 * Keeps the routing table under one mutex: main-thread calls update per-plane bindings, per-client
 * decoder counts and the selected plane, while videoTargets, selectedCameraForSound and deliver
 * read them from other threads. Each bind or unbind passes through changedLocked, which advances
 * the plane's generation and clears its last frame time. Targets taken from videoTargets before
 * such a change then fail the generation test in deliver.
 */
#include "ViewControllers/Wall/PictureRoutes.h"

namespace zelvo {

void PictureRoutes::bound(int64_t plane, const LiveClientPort* client, int64_t camera) {
  std::lock_guard lock(mutex_);
  // Rebinding the same client and camera still advances the generation, so pictures already in
  // flight for the plane are dropped.
  if (changedLocked(plane)) bindings_[static_cast<size_t>(plane)] = {client, camera};
}

void PictureRoutes::unbound(int64_t plane) {
  std::lock_guard lock(mutex_);
  if (changedLocked(plane)) bindings_[static_cast<size_t>(plane)] = {};
}

void PictureRoutes::setDecoderCount(const LiveClientPort* client, int64_t count) {
  std::lock_guard lock(mutex_);
  // Zero or a negative count removes the entry, and videoTargets then routes none of that client's
  // cameras.
  if (count > 0)
    decoderCounts_[client] = count;
  else
    decoderCounts_.erase(client);
}

void PictureRoutes::setSelectedPlane(int64_t plane) {
  std::lock_guard lock(mutex_);
  selectedPlane_ = plane;
}

void PictureRoutes::close() {
  std::lock_guard lock(mutex_);
  view_ = nullptr;
}

std::optional<DateTime> PictureRoutes::frameTime(int64_t plane) {
  std::lock_guard lock(mutex_);
  if (plane < 0 || plane >= WallPlaneCount) return std::nullopt;
  return frameTimes_[static_cast<size_t>(plane)];
}

std::vector<PictureRoutes::Target> PictureRoutes::videoTargets(const LiveClientPort* client, int64_t camera) {
  std::vector<Target> result;
  std::lock_guard lock(mutex_);
  auto count = decoderCounts_.find(client);
  // The camera must be below the client's decoder count: with a count of 4, cameras 0 to 3 are
  // routed, while 4 or -1 give an empty list.
  if (camera < 0 || count == decoderCounts_.end() || camera >= count->second) return result;
  for (size_t plane = 0; plane < bindings_.size(); ++plane)
    if (bindings_[plane].client == client && bindings_[plane].camera == camera)
      result.push_back({static_cast<int64_t>(plane), generations_[plane]});
  return result;
}

std::optional<int64_t> PictureRoutes::selectedCameraForSound(const LiveClientPort* client, const MediaFrame& frame) {
  std::lock_guard lock(mutex_);
  if (selectedPlane_ < 0 || selectedPlane_ >= WallPlaneCount) return std::nullopt;
  const Binding& binding = bindings_[static_cast<size_t>(selectedPlane_)];
  // A null client returns nothing, since an unbound plane's binding also holds null. || evaluates
  // the range test first, so isSet is only asked for bits 0 to 31.
  if (!client || binding.client != client || binding.camera < 0 || binding.camera >= 32 ||
      !frame.relatedChannelMask().isSet(static_cast<int>(binding.camera)))
    return std::nullopt;
  return binding.camera;
}

void PictureRoutes::deliver(const std::vector<Target>& to, const LiveClientPort* client,
                            const DecodedVideoFrame& picture, float verticalScale, const DateTime& time) {
  std::lock_guard lock(mutex_);
  if (!view_) return;
  bool checked = false;
  for (const Target& target : to) {
    if (target.plane < 0 || target.plane >= WallPlaneCount) continue;
    const auto index = static_cast<size_t>(target.plane);
    if (generations_[index] != target.generation) continue;
    // The disconnect test runs at most once per delivery, and only after some target still
    // matches, so a client whose planes have all changed is never asked.
    if (!checked) {
      if (client->isDisconnected()) return;
      checked = true;
    }
    view_->setVideoFrame(picture, target.plane, verticalScale);
    // Recorded only after the hand-over, so frameTime reports a picture actually given to the
    // plane under its current generation.
    frameTimes_[index] = time;
  }
}

// Caller holds mutex_. Returns false for planes outside 0 to WallPlaneCount-1, so bound and
// unbound skip their array write.
bool PictureRoutes::changedLocked(int64_t plane) {
  if (plane < 0 || plane >= WallPlaneCount) return false;
  ++generations_[static_cast<size_t>(plane)];
  frameTimes_[static_cast<size_t>(plane)].reset();
  return true;
}

}  // namespace zelvo
