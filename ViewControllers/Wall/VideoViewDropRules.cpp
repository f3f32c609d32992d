/*
 * Works out what a drag over the wall carries and what dropping it does. of() reads two payloads:
 * a plane number, honoured only from this process, and a connection-target archive, which loses
 * its login, automatic login, detection and site ID when another process offers it.
 * dragOperationSupported picks move or copy, and prepareForDragOperation gates every drop.
 * dropHighlight lists the planes to light up, and performDragOperation builds the resulting drop.
 */
#include "ViewControllers/Wall/VideoViewDropRules.h"

#include <QCborValue>

#include <algorithm>

#include "ViewControllers/Store/ConnectionTarget.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Wall/VideoViewLayout.h"

namespace zelvo {

// The plane goes out as a CBOR integer, which of() reads back and range-checks.
QByteArray planeDraggedData(int64_t plane) { return QCborValue(static_cast<qint64>(plane)).toCbor(); }

// A null data counts as not offered by another process.
bool offeredByAnotherProcess(const QMimeData* data) { return data && data->inherits("QInternalMimeData"); }

VideoViewDragContents VideoViewDragContents::of(const QMimeData* data, bool fromThisProcess) {
  // The other-process test runs only when the caller has not already said the drag is its own.
  return of(data, fromThisProcess, !fromThisProcess && offeredByAnotherProcess(data));
}

VideoViewDragContents VideoViewDragContents::of(const QMimeData* data, bool fromThisProcess,
                                                bool targetFromAnotherProcess) {
  VideoViewDragContents contents;
  if (!data) return contents;
  // hasPlaneType is set even when the payload is unreadable or out of range; planeSource then
  // stays empty, so prepareForDragOperation refuses the drop.
  if (fromThisProcess && data->hasFormat(QLatin1String(PasteBoardTypePlaneDragged))) {
    contents.hasPlaneType = true;
    const QCborValue value = QCborValue::fromCbor(data->data(QLatin1String(PasteBoardTypePlaneDragged)));
    if (value.isInteger() && value.toInteger() >= 0 && value.toInteger() < WallPlaneCount)
      contents.planeSource = value.toInteger();
  }
  if (data->hasFormat(QLatin1String(PasteBoardTypeConnectionTarget))) {
    const QByteArray archive = data->data(QLatin1String(PasteBoardTypeConnectionTarget));
    // A foreign archive that is not a site becomes nullopt, so no copy is offered for it.
    contents.connectionTarget =
        targetFromAnotherProcess ? strangerConnectionTarget(archive) : std::optional<QByteArray>(archive);
  }
  return contents;
}

std::optional<QByteArray> strangerConnectionTarget(const QByteArray& archive) {
  const std::shared_ptr<ConnectionTarget> target = unarchiveConnectionTarget(archive);
  auto* site = dynamic_cast<SiteInfo*>(target.get());
  if (!site) return std::nullopt;
  site->setAutoLogin(false);
  site->setUser(std::nullopt);
  site->setPassword(std::nullopt);
  site->setAutoDetect(false);
  site->setSiteID(std::nullopt);
  return archivedDataWithRootObject(*site);
}

Qt::DropActions dragOperationSupported(Qt::DropActions sourceActions, const VideoViewDragContents& contents) {
  // A plane drag wants Move and a target wants Copy; intersecting with the source's actions means
  // a source offering only Copy gets nothing for a plane drag.
  Qt::DropActions wanted;
  if (contents.hasPlaneType) wanted |= Qt::MoveAction;
  if (contents.connectionTarget) wanted |= Qt::CopyAction;
  return sourceActions & wanted;
}

bool prepareForDragOperation(const VideoViewDragContents& contents, int64_t planeUnderPoint,
                             const std::function<bool(int64_t)>& isBound) {
  // A negative plane means no plane is under the pointer.
  if (planeUnderPoint < 0) return false;
  if (!contents.hasPlaneType) return true;
  if (!contents.planeSource || *contents.planeSource == planeUnderPoint) return false;
  // A plane dropped on itself, a missing source, or a missing isBound callback is refused.
  return isBound && isBound(*contents.planeSource);
}

std::vector<int64_t> dropHighlight(const VideoViewDragContents& contents, int64_t planeUnderPoint,
                                   int64_t firstPlaneOfPage, int64_t lastPlaneOfPage,
                                   const std::function<bool(int64_t)>& isBound) {
  if (!prepareForDragOperation(contents, planeUnderPoint, isBound)) return {};
  if (contents.hasPlaneType) return {planeUnderPoint};
  if (!contents.connectionTarget) return {};
  const std::shared_ptr<ConnectionTarget> target = unarchiveConnectionTarget(*contents.connectionTarget);
  if (!target) return {};
  std::vector<int64_t> planes;
  // A favourite lights up the whole page, whatever plane is under the pointer.
  if (target->type() == ConnectionTargetTypeFavorite) {
    for (int64_t plane = firstPlaneOfPage; plane <= lastPlaneOfPage; ++plane) planes.push_back(plane);
    return planes;
  }
  const auto* site = dynamic_cast<const SiteInfo*>(target.get());
  if (!site) return {};
  // A site with an index of 1 or more stands for one camera.
  if (site->index().value_or(0) > 0) return {planeUnderPoint};
  const int64_t count = site->cameraCount().value_or(0);
  if (count < 1) return {};
  // For example, pointer on plane 4, 3 cameras and a page ending at 5 light up planes 4 and 5.
  const int64_t last = std::min(lastPlaneOfPage, planeUnderPoint + count - 1);
  for (int64_t plane = planeUnderPoint; plane <= last; ++plane) planes.push_back(plane);
  return planes;
}

VideoViewDrop performDragOperation(const VideoViewDragContents& contents, int64_t planeUnderPoint,
                                   const std::function<bool(int64_t)>& isBound) {
  if (!prepareForDragOperation(contents, planeUnderPoint, isBound)) return {};
  // A connection target wins over a plane source when both are present.
  if (contents.connectionTarget)
    return {VideoViewDrop::ConnectionTarget, planeUnderPoint, -1, *contents.connectionTarget};
  if (contents.planeSource) return {VideoViewDrop::PlaneDragged, planeUnderPoint, *contents.planeSource, {}};
  return {};
}

SiteTargetCameras camerasOfSiteTarget(const SiteInfo& site) {
  // The index counts from 1, so index 3 gives start 2 and count 1; otherwise all cameras from 0,
  // with a negative count clamped to 0.
  if (site.index().value_or(0) >= 1) return {*site.index() - 1, 1};
  return {0, std::max<int64_t>(0, site.cameraCount().value_or(0))};
}

}  // namespace zelvo
