/*
 * Keeps one immutable item per plane slot and reports each change to the delegate after the slot
 * is written. Every emptying of a slot goes through unbindPlane. That is the one place that
 * decides a client has lost its last plane. Queries scan the slots in ascending plane order and
 * compare clients by raw pointer.
 */
#include "ViewControllers/Wall/CameraMappingTable.h"

#include <algorithm>

#include "Foundation/Assert.h"

namespace zelvo {

CameraMappingTable::CameraMappingTable(int64_t maxPlaneCount)
    : table_(static_cast<size_t>(std::max<int64_t>(maxPlaneCount, 0))) {}

void CameraMappingTable::bindPlane(int64_t plane, int64_t camera, const std::shared_ptr<LiveClientPort>& client) {
  ZELVO_PRECONDITION(0 <= plane && plane < maxPlaneCount());
  ZELVO_PRECONDITION(client != nullptr);
  // Held until the end: the client's last plane may be the one being replaced.
  std::shared_ptr<LiveClientPort> held = client;  // NOLINT(performance-unnecessary-copy-initialization): see above
  // Copied, not referenced, because unbindPlane and the delegate may rewrite this slot.
  std::shared_ptr<const CameraMappingTableItem> current = table_[static_cast<size_t>(plane)];
  if (current && current->networkClient == client) {
    // The client keeps this plane: no emptying, so no client-unbound notice (that
    // would disconnect the very recorder being bound again).
    if (delegate_) delegate_->cameraMappingTableUnboundPlane(*this, plane, current->camera, current->networkClient);
  } else {
    // An empty slot or a different client is emptied with full notices first. This may end the old
    // client's last plane before the new item is stored.
    unbindPlane(plane);
  }
  table_[static_cast<size_t>(plane)] = CameraMappingTableItem::itemWithNetworkClient(held, camera);
  if (delegate_) delegate_->cameraMappingTableBoundPlane(*this, plane, camera, held);
}

void CameraMappingTable::unbindPlane(int64_t plane) {
  ZELVO_PRECONDITION(0 <= plane && plane < maxPlaneCount());
  // Held through the notices, so the client outlives them.
  std::shared_ptr<const CameraMappingTableItem> item = table_[static_cast<size_t>(plane)];
  // An empty slot sends no notice at all.
  if (!item) return;
  // Emptied before the notices, so the delegate and containsNetworkClient below already see the
  // plane free.
  table_[static_cast<size_t>(plane)] = nullptr;
  if (delegate_) delegate_->cameraMappingTableUnboundPlane(*this, plane, item->camera, item->networkClient);
  // Example: a client on planes 2 and 5. Unbinding 2 sends only the plane notice. Unbinding 5 then
  // finds no slot left for the client and also sends the client notice.
  if (!containsNetworkClient(item->networkClient.get()) && delegate_)
    delegate_->cameraMappingTableUnboundNetworkClient(*this, item->networkClient);
}

void CameraMappingTable::unbindAllPlanes() {
  // Slot by slot, read afresh: the delegate may change the table in its notices.
  for (int64_t plane = 0; plane < maxPlaneCount(); ++plane) unbindPlane(plane);
}

void CameraMappingTable::unbindAllPlanesInNetworkClient(const std::shared_ptr<LiveClientPort>& client) {
  // With -1, each plane of the client whose camera is 0 or more qualifies.
  unbindPlanesThatExceedsCamera(-1, client);
}

void CameraMappingTable::unbindPlanesThatExceedsCamera(int64_t camera, const std::shared_ptr<LiveClientPort>& client) {
  // Held until the end: `client` may be a plane's own pointer, gone when that plane is unbound.
  std::shared_ptr<LiveClientPort> held = client;  // NOLINT(performance-unnecessary-copy-initialization): see above
  for (int64_t plane = 0; plane < maxPlaneCount(); ++plane) {
    const auto& item = table_[static_cast<size_t>(plane)];
    // Example: camera 3, with planes showing cameras 1, 4 and 7 of the client. The planes with 4
    // and 7 are unbound, and the plane with 1 stays.
    if (item && item->networkClient == held && item->camera > camera) unbindPlane(plane);
  }
}

std::vector<int64_t> CameraMappingTable::planesByCamera(int64_t camera, const LiveClientPort* client) const {
  std::vector<int64_t> planes;
  for (int64_t plane = 0; plane < maxPlaneCount(); ++plane) {
    const auto& item = table_[static_cast<size_t>(plane)];
    // Empty slots are skipped, so a null client matches nothing.
    if (item && item->networkClient.get() == client && item->camera == camera) planes.push_back(plane);
  }
  return planes;
}

std::vector<int64_t> CameraMappingTable::planesByNetworkClient(const LiveClientPort* client) const {
  std::vector<int64_t> planes;
  for (int64_t plane = 0; plane < maxPlaneCount(); ++plane) {
    const auto& item = table_[static_cast<size_t>(plane)];
    if (item && item->networkClient.get() == client) planes.push_back(plane);
  }
  return planes;
}

std::vector<int64_t> CameraMappingTable::camerasInNetworkClient(const LiveClientPort* client, int64_t firstPlane,
                                                                int64_t lastPlane) const {
  ZELVO_PRECONDITION(0 <= firstPlane && firstPlane < maxPlaneCount());
  ZELVO_PRECONDITION(0 <= lastPlane && lastPlane < maxPlaneCount());
  std::vector<int64_t> cameras;
  for (int64_t plane = firstPlane; plane <= lastPlane; ++plane) {
    const auto& item = table_[static_cast<size_t>(plane)];
    // Example: planes 0 to 3 holding this client's cameras 2, empty, 2, 5 give [2, 2, 5].
    if (item && item->networkClient.get() == client) cameras.push_back(item->camera);
  }
  return cameras;
}

std::vector<int64_t> CameraMappingTable::camerasInNetworkClient(const LiveClientPort* client) const {
  // Without this, a table with no slots would pass -1 as lastPlane and fail the precondition.
  if (table_.empty()) return {};
  return camerasInNetworkClient(client, 0, maxPlaneCount() - 1);
}

bool CameraMappingTable::containsNetworkClient(const LiveClientPort* client) const {
  return std::any_of(table_.begin(), table_.end(),
                     [client](const auto& item) { return item && item->networkClient.get() == client; });
}

std::vector<std::shared_ptr<LiveClientPort>> CameraMappingTable::allNetworkClients() const {
  std::vector<std::shared_ptr<LiveClientPort>> clients;
  // A linear search of the result keeps the clients in the order of their first plane.
  for (const auto& item : table_)
    if (item && std::find(clients.begin(), clients.end(), item->networkClient) == clients.end())
      clients.push_back(item->networkClient);
  return clients;
}

std::shared_ptr<const CameraMappingTableItem> CameraMappingTable::itemByPlane(int64_t plane) const {
  ZELVO_PRECONDITION(0 <= plane && plane < maxPlaneCount());
  return table_[static_cast<size_t>(plane)];
}

std::shared_ptr<LiveClientPort> CameraMappingTable::networkClientByPlane(int64_t plane) const {
  auto item = itemByPlane(plane);
  // Null for an empty slot; an out-of-range plane fails itemByPlane's precondition first.
  return item ? item->networkClient : nullptr;
}

int64_t CameraMappingTable::cameraByPlane(int64_t plane) const {
  auto item = itemByPlane(plane);
  return item ? item->camera : -1;
}

}  // namespace zelvo
