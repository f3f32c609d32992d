/*
 * Links the service browser backend to the site tree's AUTO DETECT section. Found and removed
 * services are held until the backend reports no more are coming, then applied as one batch.
 * bonjourServices_ lists the services currently seen, and findService maps a row back to one of
 * them by domain and title. Selecting or dragging a recorder's row reaches adjustServiceSetting
 * through the tree's resolve handler. selectedService_ allows one resolution at a time, and its
 * answer writes the address, port and camera rows into the node.
 */
#include "ViewControllers/SiteTree/ServiceDiscovery.h"

#include <QCoreApplication>
#include <algorithm>

#include "Foundation/Log.h"
#include "Foundation/Utf8.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"

namespace zelvo {

namespace {
constexpr double ResolveTimeoutSeconds = 5.0;
}

// Example, with a limit of at least 12: "  +12abc" gives 12; "-5", "abc" and an empty value give
// 0; a very long run of digits gives the limit itself.
qint64 cameraCountFromTXTValue(const QByteArray& value) {
  if (!isValidUtf8(std::string_view(value.constData(), static_cast<size_t>(value.size())))) return 0;
  const char* p = value.constData();
  const char* end = p + value.size();
  // atoi's reading: C white space, one sign, then digits up to the first other byte.
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  qint64 number = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > WallPlaneCount) number = WallPlaneCount + 1;  // no overflow, still too many
  }
  // The sign is applied only after the digits are read, so every negative number reads as 0,
  // however large it is.
  if (negative) return 0;
  return std::min<qint64>(number, WallPlaneCount);
}

ServiceDiscovery::ServiceDiscovery(SiteTreeCore& tree, std::unique_ptr<ServiceDiscoveryBackend> backend,
                                   QObject* parent)
    : QObject(parent), tree_(tree), backend_(std::move(backend)) {
  // The tree's handler captures this object, which is why the destructor clears it before anything
  // else.
  backend_->setDelegate(this);
  tree_.setResolveRequestHandler([this](ChildNode& node) { adjustServiceSetting(node); });
}

ServiceDiscovery::~ServiceDiscovery() {
  // The handler is cleared first so the tree can no longer call in. Then the backend stops and
  // loses its delegate, so no late answer arrives.
  tree_.setResolveRequestHandler({});
  backend_->stop();
  backend_->setDelegate(nullptr);
}

void ServiceDiscovery::start() {
  // Repeated calls do nothing, so the quit connection and the search are each made once.
  if (started_) return;
  started_ = true;
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ServiceDiscovery::stop);
  backend_->searchForServices(QString::fromLatin1(RecorderServiceType), QString());
}

void ServiceDiscovery::stop() { backend_->stop(); }

void ServiceDiscovery::netServiceBrowserWillSearch() {
  zelvoLog("Net Service Browser Will Search");
  // A new search starts the list of seen services afresh; rows already in the tree are not touched
  // here.
  bonjourServices_.clear();
}

void ServiceDiscovery::didFindService(const ServiceRef& service, bool moreComing) {
  // Services wait until the backend reports the last one of a burst, so each burst is added as one
  // group.
  tempBonjourAddServices_.push_back(service);
  if (!moreComing) addServices();
}

void ServiceDiscovery::addServices() {
  std::vector<ServiceRef> batch;
  batch.swap(tempBonjourAddServices_);
  // bonjourServices_ takes the burst at its front in arrival order. Only the local batch is
  // sorted, by case-sensitive name, so the rows are added in name order.
  bonjourServices_.insert(bonjourServices_.begin(), batch.begin(), batch.end());
  std::stable_sort(batch.begin(), batch.end(), [](const ServiceRef& a, const ServiceRef& b) {
    return a.name.compare(b.name, Qt::CaseSensitive) < 0;
  });
  for (const ServiceRef& service : batch) addService(service);
}

void ServiceDiscovery::addService(const ServiceRef& service) {
  auto node = ChildNode::create();
  node->setNodeTitle(service.name);
  node->setDomain(service.domain);
  // Index 0 marks a recorder rather than a camera. Its archived record holds only the name and
  // index until resolveSite adds the address, port and cameras.
  node->setIndex(0);
  SiteInfo record;
  record.setName(service.name);
  record.setIndex(0);
  node->setData(archivedDataWithRootObject(record));
  tree_.addDiscoveredNode(node);
}

void ServiceDiscovery::didRemoveService(const ServiceRef& service, bool moreComing) {
  zelvoLog("Remove Service %s", service.name.toUtf8().constData());
  tempBonjourRemoveServices_.push_back(service);
  if (!moreComing) removeServices();
}

void ServiceDiscovery::removeServices() {
  std::vector<ServiceRef> batch;
  batch.swap(tempBonjourRemoveServices_);
  // Each removed service takes out one matching entry before any row goes. removeService can then
  // tell whether an identical service is still listed.
  for (const ServiceRef& service : batch) {
    auto it = std::find(bonjourServices_.begin(), bonjourServices_.end(), service);
    if (it != bonjourServices_.end()) bonjourServices_.erase(it);
  }
  for (const ServiceRef& service : batch) removeService(service);
}

void ServiceDiscovery::removeService(const ServiceRef& service) {
  zelvoLog("Removed Domain %s Name %s", service.domain.toUtf8().constData(), service.name.toUtf8().constData());
  // A service that goes while it resolves must not answer later for a node that is gone.
  if (selectedService_ && *selectedService_ == service &&
      std::find(bonjourServices_.begin(), bonjourServices_.end(), service) == bonjourServices_.end()) {
    backend_->stopResolve(service);
    selectedService_.reset();
  }
  tree_.removeDiscoveredNode(service.domain, service.name);
}

void ServiceDiscovery::netServiceBrowserDidStopSearch() {
  tempBonjourAddServices_.clear();
  tempBonjourRemoveServices_.clear();
}

void ServiceDiscovery::netServiceBrowserDidNotSearch(int) {}

std::optional<ServiceRef> ServiceDiscovery::findService(const ChildNode& node) const {
  for (const ServiceRef& service : bonjourServices_)
    if (service.domain == node.domain() && service.name == node.nodeTitle()) return service;
  return std::nullopt;
}

ChildNode* ServiceDiscovery::findNodeUsingService(const ServiceRef& service) const {
  return tree_.findRecorder(service.name, service.domain);
}

// While filtering, this walks the saved recorders too, so a hidden row's flag is cleared as well.
// Only rows that change are reported.
void ServiceDiscovery::resetResolveFlag() {
  for (ChildNode* node : tree_.recorders()) {
    if (!node->isResolving()) continue;
    node->setIsResolving(false);
    tree_.nodeChanged(*node);
  }
}

void ServiceDiscovery::adjustServiceSetting(ChildNode& node) {
  // Stopping the earlier resolution keeps to one at a time. When the node has no matching service,
  // selectedService_ stays empty and no resolution runs.
  if (selectedService_) backend_->stopResolve(*selectedService_);
  selectedService_ = findService(node);
  if (!selectedService_) return;
  // The node must already be owned by a shared_ptr for shared_from_this to work.
  tree_.setSelectedNode(std::dynamic_pointer_cast<ChildNode>(node.shared_from_this()));
  resetResolveFlag();
  node.setIsResolving(true);
  tree_.nodeChanged(node);
  // A resolved node is not asked again. Its isResolving flag stays set, but rowLook shows no
  // spinner for a resolved node.
  if (node.isResolved()) return;
  backend_->resolve(*selectedService_, ResolveTimeoutSeconds);
}

void ServiceDiscovery::netServiceDidResolveAddress(const ServiceRef& service, const ResolvedService& result) {
  zelvoLog("RESOLVED: %s %s:%ld", service.name.toUtf8().constData(), result.hostName.toUtf8().constData(),
           static_cast<long>(result.port));
  // Only the answer for the service still selected is used. Clearing selectedService_ afterwards
  // sends a repeated answer to the ignored branch.
  if (selectedService_ && *selectedService_ == service) {
    resolveSite(service, result);
    selectedService_.reset();
  } else {
    zelvoLog("DIFF SELECTED [IGNORE]");
  }
}

void ServiceDiscovery::netServiceDidNotResolve(const ServiceRef& service) {
  // The failure marks the service's row even when another service has been selected since.
  if (selectedService_ && *selectedService_ == service) selectedService_.reset();
  ChildNode* node = findNodeUsingService(service);
  if (!node) return;
  node->setIsResolving(false);
  node->setFailToResolve(true);
  zelvoLog("Did not resolve %s", node->nodeTitle().toUtf8().constData());
  tree_.nodeChanged(*node);
  tree_.resort();
}

void ServiceDiscovery::resolveSite(const ServiceRef& service, const ResolvedService& result) {
  const qint64 count = cameraCountFromTXTValue(result.txt.value("v"));
  // A recorder hidden by the filter takes the result too: it is shown again later.
  ChildNode* node = findNodeUsingService(service);
  if (!node) return;
  node->setCameraCount(count);
  node->setAddress(result.address);
  node->setPort(result.port);
  std::shared_ptr<SiteInfo> record = unarchiveSiteInfo(node->data());
  // A node whose data does not unarchive gets a fresh record holding its title and index 0.
  if (!record) {
    record = SiteInfo::create();
    record->setName(node->nodeTitle());
    record->setIndex(0);
  }
  record->setAddress(result.address);
  record->setCameraCount(count);
  record->setPort(result.port);
  record->setAutoDetect(true);
  if (!record->camTitles()) record->setCamTitles(std::make_shared<CameraTitleMap>());
  // Camera rows are made only for a node without children, so resolving again never duplicates
  // them. A count of 3 gives CAM1 to CAM3 with indices 1 to 3, stored under the keys "1", "2" and
  // "3".
  if (node->children().empty()) {
    auto self = node->shared_from_this();
    for (qint64 n = 1; n <= count; ++n) {
      auto camera = ChildNode::create();
      QString title = QStringLiteral("CAM%1").arg(n);
      camera->setNodeTitle(title);
      (*record->camTitles())[QString::number(n)] = title;
      camera->setParent(self);
      camera->setIndex(n);
      tree_.appendCamera(*node, camera);
    }
  }
  // The record is archived only after the camera titles are filled in, so the node's data holds
  // them.
  node->setData(archivedDataWithRootObject(*record));
  node->setIsResolving(false);
  node->setIsResolved(true);
  zelvoLog("After Resolve Service %s", node->isResolved() ? "YES" : "NO");
  tree_.nodeChanged(*node);
  tree_.resort();
}

}  // namespace zelvo
