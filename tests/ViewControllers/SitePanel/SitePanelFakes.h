/*
 * The client fake answers each query from a public field the test fills in. Each send is appended
 * to `sent` as a `Sent` record, and a test compares that list with records built by the static
 * `ptz`, `move`, `save` and `alarm` helpers. The wall fake hands the panel this client, the last
 * site, and a camera index, and all three change together through `select` or `unbind`. The two
 * page fakes turn each call into one text line, and `FakeControlView` writes to a list passed in,
 * so both pages can share one list in call order. The preset sheet fake keeps the completion until
 * the test calls `end`.
 */
#pragma once
// Test support for the site panel and the toolbar strip: a live client that records what
// it is asked to send, a wall whose selected plane the test sets, the two panel pages
// recording the calls the panel makes of them, and a preset sheet the test ends by hand.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ViewControllers/SitePanel/SitePanelPorts.h"

namespace zelvo::test {

// A `PanelClientPort` that records what it is told to send instead of sending it.
class FakePanelClient : public PanelClientPort {
 public:
  // One recorded send. `a`, `b` and `c` hold the call's numeric arguments in order, with unused
  // ones left at 0, and only `save` fills `label`. The defaulted `==` compares every field, so a
  // whole `sent` vector can be checked with `EXPECT_EQ`.
  struct Sent {
    std::string what;  // "ptz", "move", "save", "alarm"
    int64_t a = 0, b = 0, c = 0;
    std::string label;
    friend bool operator==(const Sent&, const Sent&) = default;
  };
  // Argument order matches `sendPTZCommand`, so `ptz(3, 0, 1)` equals what `sendPTZCommand(3, 0,
  // 1)` records.
  static Sent ptz(int command, int64_t channel, int argument) { return {"ptz", command, channel, argument, {}}; }
  static Sent move(int64_t camera, int64_t preset) { return {"move", camera, preset, 0, {}}; }
  static Sent save(int64_t camera, int64_t preset, std::string label) {
    return {"save", camera, preset, 0, std::move(label)};
  }
  // `on` is stored as 1 or 0 in `b`, so `alarm(2, true)` is `{"alarm", 2, 1, 0, ""}`.
  static Sent alarm(int64_t channel, bool on) { return {"alarm", channel, on ? 1 : 0, 0, {}}; }

  // Returns this object's address, so two fake clients never share an identity.
  const void* identity() const override { return this; }
  bool isGone() const override { return gone; }
  bool isConnected() const override { return connected; }
  bool isDisconnected() const override { return disconnected; }
  std::optional<ChannelCounts> channelCounts() const override { return counts; }
  std::vector<CameraInfo> cameraInfoArray() const override { return cameras; }
  std::vector<AlarmCommand> alarmCommandArray() const override { return alarms; }
  // Only types 2 and 3 are answered, from `motion` and `sensor`. Any other type yields no mask,
  // and so do 2 and 3 while those fields are unset.
  std::optional<BitMask32> eventMaskForEventInfoType(int type) const override {
    if (type == 2) return motion;
    if (type == 3) return sensor;
    return std::nullopt;
  }
  // A camera outside `labels` gives an empty list rather than failing. With `labels = {{"door"}}`,
  // camera 0 gives `{"door"}`, while camera 1 or -1 gives `{}`.
  std::vector<std::string> PTZPresetLabelsForCamera(int64_t camera) const override {
    return camera >= 0 && camera < static_cast<int64_t>(labels.size()) ? labels[static_cast<size_t>(camera)]
                                                                       : std::vector<std::string>();
  }
  // Each send method only appends its record, in call order, and checks nothing against the
  // connection flags.
  void sendPTZCommand(int command, int64_t channel, int argument) override {
    sent.push_back(ptz(command, channel, argument));
  }
  void sendPTZMovePresetCommandWithCamera(int64_t camera, int64_t presetID) override {
    sent.push_back(move(camera, presetID));
  }
  void sendPTZSavePresetCommandWithCamera(int64_t camera, int64_t presetID, const std::string& label) override {
    sent.push_back(save(camera, presetID, label));
  }
  void sendAlarmOutChannel(int64_t channel, bool on) override { sent.push_back(alarm(channel, on)); }

  bool gone = false;
  bool connected = true;
  bool disconnected = false;
  // Counts are present by default. Setting this to `std::nullopt` models a client that has none.
  std::optional<ChannelCounts> counts = ChannelCounts{4, 2, 3};
  std::vector<CameraInfo> cameras;
  std::vector<AlarmCommand> alarms;
  std::optional<BitMask32> motion, sensor;
  std::vector<std::vector<std::string>> labels;
  // Every send made through this client, oldest first.
  std::vector<Sent> sent;
};

// A camera record with the given state.
inline CameraInfo camera(int64_t number, std::string title, int status = 1, int covertLevel = 1, bool ptz = true) {
  // With the defaults (status 1, covert level 1, PTZ available) a test only needs a number and a
  // title.
  CameraInfo info;
  info.setNumber(number);
  info.setTitle(std::move(title));
  info.setStatus(status);
  info.setCovertLevel(covertLevel);
  info.setPtzAvailability(ptz);
  return info;
}

inline std::shared_ptr<SiteInfo> site(const QString& name,
                                      const std::optional<QString>& user = QStringLiteral("admin")) {
  // Only the name varies between sites; the address is fixed. Passing `std::nullopt` for `user`
  // gives a site with no user.
  auto info = SiteInfo::create();
  info->setName(name);
  info->setAddress(QStringLiteral("192.0.2.7"));
  info->setUser(user);
  return info;
}

// A `PanelWallPort` whose selected plane is whatever the test last bound with `select`.
class FakePanelWall : public PanelWallPort {
 public:
  // Hands out the mutable member, so a test can emit `selectedPlaneChanged` through a wall it only
  // holds by const reference.
  VideoViewSignals& viewSignals() const override { return viewObject; }
  std::shared_ptr<PanelClientPort> networkClientForSelectedPlane() const override { return client; }
  // The last site bound stands for the plane's site; with no sites this is null.
  std::shared_ptr<SiteInfo> siteInfoForSelectedPlane() const override { return sites.empty() ? nullptr : sites.back(); }
  // Reports -1 whenever no client is bound, whatever `cameraIndex` still holds.
  int64_t cameraForSelectedPlane() const override { return client ? cameraIndex : -1; }
  // Normally the same list as `sites`; `attachmentsOverride` lets a test make the two disagree.
  std::vector<std::shared_ptr<SiteInfo>> allSiteInfosForSelectedPlane() const override {
    return attachmentsOverride ? *attachmentsOverride : sites;
  }
  // Only counted: the bound client and camera stay as they were.
  void closeSelectedPlane() override { ++closes; }
  void reconnectSelectedPlane() override { ++reconnects; }
  std::optional<std::string> loginRefusalForSelectedPlane() const override { return loginRefusal; }
  std::optional<std::string> disconnectionForSelectedPlane() const override { return disconnection; }

  // Binds the selected plane to camera of client, which serves the sites.
  void select(std::shared_ptr<PanelClientPort> c, int64_t cam, std::vector<std::shared_ptr<SiteInfo>> s) {
    client = std::move(c);
    cameraIndex = cam;
    sites = std::move(s);
  }
  // Leaves no client, camera -1 and no sites, so every plane query reports nothing.
  void unbind() { select(nullptr, -1, {}); }

  // Mutable because `viewSignals()` is const but must return a non-const reference.
  mutable VideoViewSignals viewObject;
  std::shared_ptr<PanelClientPort> client;
  int64_t cameraIndex = -1;
  std::vector<std::shared_ptr<SiteInfo>> sites;
  // When set, the attachment list disagrees with the last site (a client left with none).
  std::optional<std::vector<std::shared_ptr<SiteInfo>>> attachmentsOverride;
  int closes = 0, reconnects = 0;
  std::optional<std::string> loginRefusal;
  std::optional<std::string> disconnection;
};

// Records each call as one line.
class FakeDVRInfoView : public DVRInfoViewPort {
 public:
  // A null site is recorded as "none", and a site with no name as an empty name.
  void showSiteStatus(const std::shared_ptr<SiteInfo>& s) override {
    calls.push_back("dvr.showSiteStatus(" + (s ? s->name().value_or(QString()).toStdString() : std::string("none")) +
                    ")");
  }
  void updateCameraCount(int32_t cameraCount, int32_t sensorCount, int32_t alarmCount) override {
    calls.push_back("dvr.updateCameraCount(" + std::to_string(cameraCount) + "," + std::to_string(sensorCount) + "," +
                    std::to_string(alarmCount) + ")");
  }
  void updateCameraInfoArray(const std::optional<std::vector<CameraInfo>>& cameras) override {
    calls.push_back("dvr.updateCameraInfoArray(" + (cameras ? std::to_string(cameras->size()) : std::string("none")) +
                    ")");
  }
  void updateMotionMask(BitMask32 mask) override {
    // The mask is written as its decimal `uint32` value.
    calls.push_back("dvr.updateMotionMask(" + std::to_string(mask.asUint32()) + ")");
  }
  void updateSensorMask(BitMask32 mask) override {
    calls.push_back("dvr.updateSensorMask(" + std::to_string(mask.asUint32()) + ")");
  }
  void updateAlarmInfo(const std::optional<std::vector<AlarmCommand>>& alarms) override {
    calls.push_back("dvr.updateAlarmInfo(" + (alarms ? std::to_string(alarms->size()) : std::string("none")) + ")");
  }
  void enableAlarmButton(bool enable) override {
    calls.push_back(std::string("dvr.enableAlarmButton(") + (enable ? "YES" : "NO") + ")");
  }
  std::vector<std::string> calls;
};

class FakeControlView : public ControlViewPort {
 public:
  // Keeps a reference, so the list passed in must outlive this view.
  explicit FakeControlView(std::vector<std::string>& calls) : calls(calls) {}
  // Starts at 0. `setSelectedCamera` both stores and records the value, so a test can read the
  // panel's choice back.
  int64_t selectedCamera() const override { return camera; }
  void setSelectedCamera(int64_t c) override {
    camera = c;
    calls.push_back("control.setSelectedCamera(" + std::to_string(c) + ")");
  }
  // The title is quoted in the record, so an absent title ("none") stays distinct from an empty
  // one (`""`).
  void showSiteStatus(const std::shared_ptr<SiteInfo>& s, const std::optional<QString>& t) override {
    title = t;
    calls.push_back("control.showSiteStatus(" +
                    (s ? s->name().value_or(QString()).toStdString() : std::string("none")) + "," +
                    (t ? "\"" + t->toStdString() + "\"" : std::string("none")) + ")");
  }
  void enablePTZButton(bool enable) override {
    enabled = enable;
    calls.push_back(std::string("control.enablePTZButton(") + (enable ? "YES" : "NO") + ")");
  }
  // Keeps the labels for inspection but records only their count.
  void updatePresetLabelArray(const std::vector<QString>& l) override {
    labels = l;
    calls.push_back("control.updatePresetLabelArray(" + std::to_string(l.size()) + ")");
  }
  void updatePresetLabel(const QString& label, int64_t tag) override {
    calls.push_back("control.updatePresetLabel(" + label.toStdString() + "," + std::to_string(tag) + ")");
  }
  std::vector<std::string>& calls;
  int64_t camera = 0;
  bool enabled = false;
  std::optional<QString> title;
  std::vector<QString> labels;
};

class FakePresetSheet : public PresetLabelSheetPort {
 public:
  // Opening again before `end` replaces the pending completion without calling it.
  void openPresetLabelSheet(int n, const QString& label, std::function<void(std::optional<QString>)> d) override {
    number = n;
    shownLabel = label;
    done = std::move(d);
    ++opened;
  }
  // Ends the open sheet: with a label (confirmed) or none (cancelled).
  void end(std::optional<QString> confirmed) {
    // The completion is moved out and cleared before it is called, so a completion that opens the
    // sheet again keeps its new `done`. Calling `end` with no open sheet does nothing.
    auto d = std::move(done);
    done = nullptr;
    if (d) d(std::move(confirmed));
  }
  // How many times the sheet was opened, plus the number and label shown the last time.
  int opened = 0;
  int number = 0;
  QString shownLabel;
  std::function<void(std::optional<QString>)> done;
};

}  // namespace zelvo::test
