// The site status page drawn into an image and probed where its pictures must be, at the
// design width and wider and narrower ones; its fields and alarm buttons as the site panel
// drives them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Resources/Resources.h"
#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "tests/ViewControllers/SitePanel/DVRInfoForm.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {
namespace {

// One solid colour per picture, at the size of the application's own picture.
const std::map<QString, QColor>& pictureColours() {
  // Built once on first call and keyed by file name with its extension; every colour differs, so a
  // probed pixel tells which picture was drawn there.
  static const std::map<QString, QColor> colours{
      {"right_info_bg_3.png", QColor(255, 0, 0)},         {"right_dvr_info_bg_2.png", QColor(0, 255, 0)},
      {"right_dvr_info_bg_1.png", QColor(0, 0, 255)},     {"right_dvr_camera_bg_1.png", QColor(255, 255, 0)},
      {"right_dvr_camera_bg_2.png", QColor(0, 255, 255)}, {"right_dvr_bg_3.png", QColor(255, 0, 255)},
      {"right_dvr_video.png", QColor(10, 20, 30)},        {"right_dvr_video_dimmed.png", QColor(40, 50, 60)},
      {"right_dvr_inactive.png", QColor(70, 80, 90)},     {"right_dvr_videoloss.png", QColor(100, 110, 120)},
      {"right_dvr_motion_select.png", QColor(130, 140, 150)}, {"right_dvr_motion_normal.png", QColor(160, 170, 180)},
      {"right_dvr_motion_dimmed.png", QColor(190, 200, 210)}, {"right_dvr_sensor_select.png", QColor(220, 230, 5)},
      {"right_dvr_sensor_normal.png", QColor(5, 120, 240)},
  };
  return colours;
}

// Used as the view's image loader: a name missing from the table gives a null image, and a known
// one gives a picture filled with its colour at the resource's size, or 1 x 1 when the resource
// does not load.
QImage solidPicture(const QString& name) {
  const auto found = pictureColours().find(name);
  if (found == pictureColours().end()) return {};
  QString base = name;
  // Drops the four characters of ".png", because imageResource takes the base name and the type
  // separately.
  base.chop(4);
  const QImage real = imageResource(base, "png");
  QImage picture(real.isNull() ? QSize(1, 1) : real.size(), QImage::Format_ARGB32);
  picture.fill(found->second);
  return picture;
}

// The size the view is given for that picture, which the layout tests below derive their expected
// positions from.
QSize pictureSize(const char* name) { return solidPicture(name).size(); }

class DVRInfoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A host without a layout: the view keeps whatever size a test gives it, and, shown,
    // hears of each new size at once.
    host_ = std::make_unique<QWidget>();
    // Big enough that the widths and heights the tests render, up to 300 wide and 519 + 26 * 30
    // high, fit inside the host.
    host_->resize(1200, 1400);
    // release() hands the form to host_ through setParent; replacePlaceholder then returns the
    // view that takes the placeholder's place.
    QWidget* placeholder = test::makeDVRInfoForm().release();
    placeholder->setParent(host_.get());
    view_ = DVRInfoView::replacePlaceholder(placeholder);
    // Every picture the tests probe comes from this loader, so each expected colour is looked up
    // in pictureColours.
    view_->setImageLoader(solidPicture);
    host_->show();
    // Delivers the pending show and resize events before any test probes the view.
    QCoreApplication::processEvents();
  }

  // The default height 519 is the form's design height.
  QImage render(int width, int height = 519) {
    view_->resize(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The pictures alone: the fields and buttons are hidden while drawing.
    std::vector<QWidget*> shown;
    // findChildren searches recursively; only children visible now are hidden and recorded, so
    // those the view already hides, such as alarm buttons past the output count, stay hidden
    // afterwards.
    for (QWidget* child : view_->findChildren<QWidget*>())
      if (!child->isHidden()) {
        child->hide();
        shown.push_back(child);
      }
    view_->render(&image);
    for (QWidget* child : shown) child->show();
    return image;
  }

  static QColor at(const QImage& image, int x, int y) {
    // Outside the image this returns transparent, which equals no picture colour, so a probe past
    // the edge fails its check instead of reading out of bounds.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return QColor(Qt::transparent);
    return image.pixelColor(x, y);
  }
  // map::at throws std::out_of_range for a name missing from the table.
  static QColor colour(const char* name) { return pictureColours().at(name); }

  // Cameras numbered 0 to count - 1 and titled "Door 1" upward; status 1 with covert level 1 is
  // the case the picture tests call Normal.
  static std::vector<CameraInfo> cameras(int count, int32_t status = 1, int32_t covert = 1) {
    std::vector<CameraInfo> list(count);
    for (int i = 0; i < count; ++i) {
      list[i].setNumber(i);
      list[i].setTitle("Door " + std::to_string(i + 1));
      list[i].setStatus(status);
      list[i].setCovertLevel(covert);
    }
    return list;
  }

  std::unique_ptr<QWidget> host_;
  DVRInfoView* view_ = nullptr;
};

TEST(DVRInfoViewPlaceholderTest, TakesThePlaceholdersPageInItsStack) {
  QStackedWidget stack;
  stack.addWidget(new QWidget);
  QWidget* placeholder = test::makeDVRInfoForm().release();
  stack.addWidget(placeholder);
  stack.addWidget(new QWidget);
  // Index 1 is made current, so the view has to inherit both the slot and the current page.
  stack.setCurrentIndex(1);
  DVRInfoView* view = DVRInfoView::replacePlaceholder(placeholder);
  EXPECT_EQ(stack.count(), 3);
  EXPECT_EQ(stack.widget(1), view);
  EXPECT_EQ(stack.currentWidget(), view);
  stack.show();
  EXPECT_TRUE(view->isVisible()) << "the current page shows";
  EXPECT_EQ(view->objectName(), "dvrView");
  // The sixteenth field keeps the form's geometry: row 15 sits at y 109 + 390 = 499.
  EXPECT_EQ(view->findChild<QLabel*>("cameraText16")->geometry(), QRect(5, 109 + 26 * 15, 81, 16));
}

TEST_F(DVRInfoViewTest, TakesItsOutletsFromTheForm) {
  EXPECT_EQ(view_->objectName(), "dvrView");
  ASSERT_EQ(view_->cameraTextArray().size(), 16u);
  ASSERT_EQ(view_->alarmButtonArray().size(), 16u);
  EXPECT_EQ(view_->cameraTextArray()[3]->objectName(), "cameraText4");
  EXPECT_EQ(view_->alarmButtonArray()[15]->objectName(), "alarm16");
  EXPECT_NE(view_->siteNameField(), nullptr);
  // Tags run from 0 to 15, so 16 and -1 both return nullptr.
  EXPECT_EQ(view_->textFieldForTag(16), nullptr);
  EXPECT_EQ(view_->alarmButtonForTag(-1), nullptr);
  for (QAbstractButton* button : view_->alarmButtonArray()) EXPECT_TRUE(button->isHidden()) << "alarm count 0";
}

// The site box: four rows 21 apart from the top, its middle stretched to width - 88.
TEST_F(DVRInfoViewTest, SiteBoxRowsAnchorToTheTopAndStretchTheirMiddle) {
  // Piece sizes come from the loader, so expected positions follow the resources' real sizes.
  const int pieceHeight = pictureSize("right_info_bg_3.png").height();
  const int leftWidth = pictureSize("right_info_bg_3.png").width();
  const int rightWidth = pictureSize("right_dvr_info_bg_1.png").width();
  // The design width, a wider one, and two narrow ones; at 89 the stretched middle is 1 pixel
  // wide.
  for (int width : {213, 300, 126 + 4, 89}) {
    SCOPED_TRACE(width);
    const QImage image = render(width);
    // At 213 this is 125, which is also the width of the form's site labels.
    const int middle = width - 88;
    for (int row = 0; row < 4; ++row) {
      // Each row's pieces end at 28 + 21 * row, that is 28, 49, 70 and 91, so a piece starts its
      // own height above that.
      const int top = 28 + 21 * row - pieceHeight;
      EXPECT_EQ(at(image, 5, top + 1), colour("right_info_bg_3.png"));
      // Probed at the piece's last pixel row, halfway across the stretched middle.
      EXPECT_EQ(at(image, 5 + leftWidth + middle / 2, top + pieceHeight - 1), colour("right_dvr_info_bg_2.png"));
      // The right piece begins after the left piece and the middle, and this probes its last
      // column.
      EXPECT_EQ(at(image, 5 + leftWidth + middle + rightWidth - 1, top + 1), colour("right_dvr_info_bg_1.png"));
    }
    EXPECT_EQ(at(image, 4, 8), QColor(Qt::white)) << "left of the box";
  }
}

TEST_F(DVRInfoViewTest, NoSiteBoxAt88PointsOrLess) {
  for (int width : {88, 60}) {
    SCOPED_TRACE(width);
    const QImage image = render(width);
    // y 13 lies inside the first site row whenever the box is drawn, so an all-white line shows
    // the box is absent.
    for (int x = 0; x < width; ++x) EXPECT_EQ(at(image, x, 8 + 5), QColor(Qt::white)) << x;
  }
}

// Camera rows 26 apart, 107 from the top at the design height; the picture columns keep
// their distances from the right edge.
TEST_F(DVRInfoViewTest, CameraRowsAnchorToTheTopAndColumnsToTheRightEdge) {
  // Three cameras, two sensors and no alarm outputs.
  view_->updateCameraCount(3, 2, 0);
  view_->updateCameraInfoArray(cameras(3));
  for (int width : {213, 300}) {
    for (int height : {519, 400}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      const QImage image = render(width, height);
      for (int row = 0; row < 3; ++row) {
        // The row background starts at 107 + 26 * row and the icons at 110 + 26 * row, so the
        // probes read 10 and 7 pixels into them.
        const int rowTop = 127 + 26 * row - 20;
        const int top = 124 + 26 * row - 14;
        EXPECT_EQ(at(image, 2, rowTop + 10), colour("right_dvr_camera_bg_1.png"));
        // The stretched middle piece, probed at its centre: 45 at width 213.
        EXPECT_EQ(at(image, 4 + (width - 130) / 2, rowTop + 10), colour("right_dvr_camera_bg_2.png"));
        // The right-hand piece keeps its distance from the right edge, so this reads x 207 at
        // width 213.
        EXPECT_EQ(at(image, width - 126 + 120, rowTop + 1), colour("right_dvr_bg_3.png"));
        // The icon columns sit at width - 118, - 96 and - 74, 22 apart; at 213 that is 95, 117 and
        // 139, the x values the later tests use.
        EXPECT_EQ(at(image, width - 118 + 7, top + 7), colour("right_dvr_video.png"));
        EXPECT_EQ(at(image, width - 96 + 7, top + 7), colour("right_dvr_motion_normal.png"));
        if (row < 2) EXPECT_EQ(at(image, width - 74 + 7, top + 7), colour("right_dvr_sensor_normal.png"));
        else EXPECT_NE(at(image, width - 74 + 7, top + 7), colour("right_dvr_sensor_normal.png")) << "2 sensors";
      }
      // y 195 falls where a fourth row's background would be drawn.
      EXPECT_EQ(at(image, 2, 127 + 26 * 3 - 10), QColor(Qt::white)) << "three rows only";
    }
  }
}

// At 126 points plus the row's left piece the middle has no width: the first row's left
// piece is all that is drawn of the row background.
TEST_F(DVRInfoViewTest, NarrowViewDrawsOnlyTheFirstRowsLeftPiece) {
  // No cameras and three sensors, so any row drawn here comes from the sensor count.
  view_->updateCameraCount(0, 3, 0);
  const int width = 126 + pictureSize("right_dvr_camera_bg_1.png").width();
  const QImage image = render(width);
  EXPECT_EQ(at(image, 2, 107 + 10), colour("right_dvr_camera_bg_1.png"));
  // A second row would be drawn here, and at this width none is.
  EXPECT_EQ(at(image, 2, 107 + 26 + 10), QColor(Qt::white));
  for (int x = 5; x < width; ++x) {
    const QColor pixel = at(image, x, 107 + 1);
    EXPECT_NE(pixel, colour("right_dvr_camera_bg_2.png")) << x;
    EXPECT_NE(pixel, colour("right_dvr_bg_3.png")) << x;
  }
}

// One camera's status, covert level and the motion mask, with the video and motion pictures
// expected at width 213.
struct PictureCase {
  const char* name;
  int cameraCount;
  int32_t status;
  int32_t covert;
  uint32_t motion;
  const char* video;   // nullptr: no picture
  const char* motionPicture;
};

class DVRInfoViewPictureTest : public DVRInfoViewTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(DVRInfoViewPictureTest, PicksTheVideoAndMotionPictures) {
  const PictureCase& c = GetParam();
  // A camera count of 0 puts the single camera beyond the count, and the BeyondCameraCount cases
  // expect dimmed pictures whatever its status or motion bit.
  view_->updateCameraCount(c.cameraCount, 0, 0);
  view_->updateCameraInfoArray(cameras(1, c.status, c.covert));
  view_->updateMotionMask(BitMask32(c.motion));
  const QImage image = render(213);
  // Row 0 at the design width: video column x 95 and icon top y 110.
  const QColor video = at(image, 95 + 7, 110 + 7);
  if (c.video) EXPECT_EQ(video, colour(c.video));
  else EXPECT_EQ(video, colour("right_dvr_bg_3.png")) << "the row background shows through";
  EXPECT_EQ(at(image, 117 + 7, 110 + 7), colour(c.motionPicture));
}

// Each case is named from its name field; by these cases covert level 2 turns a normal camera
// inactive, video loss wins over covert, and status 0 leaves the video column empty.
INSTANTIATE_TEST_SUITE_P(
    States, DVRInfoViewPictureTest,
    ::testing::Values(
        PictureCase{"BeyondCameraCount", 0, 1, 1, 0, "right_dvr_video_dimmed.png", "right_dvr_motion_dimmed.png"},
        PictureCase{"BeyondCameraCountWithMotion", 0, 1, 1, 1, "right_dvr_video_dimmed.png",
                    "right_dvr_motion_dimmed.png"},
        PictureCase{"Normal", 1, 1, 1, 0, "right_dvr_video.png", "right_dvr_motion_normal.png"},
        PictureCase{"NormalButCovert", 1, 1, 2, 0, "right_dvr_inactive.png", "right_dvr_motion_normal.png"},
        PictureCase{"Inactive", 1, 2, 1, 0, "right_dvr_inactive.png", "right_dvr_motion_normal.png"},
        PictureCase{"VideoLoss", 1, 3, 1, 0, "right_dvr_videoloss.png", "right_dvr_motion_normal.png"},
        PictureCase{"VideoLossCovert", 1, 3, 2, 0, "right_dvr_videoloss.png", "right_dvr_motion_normal.png"},
        PictureCase{"StatusZero", 1, 0, 1, 0, nullptr, "right_dvr_motion_normal.png"},
        PictureCase{"Motion", 1, 1, 1, 1, "right_dvr_video.png", "right_dvr_motion_select.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DVRInfoViewTest, SensorPicturesFollowTheSensorMask) {
  view_->updateCameraCount(0, 3, 0);
  // Bit i belongs to sensor i, so 0b010 selects only the second sensor.
  view_->updateSensorMask(BitMask32(0b010));
  const QImage image = render(213);
  EXPECT_EQ(at(image, 139 + 7, 110 + 7), colour("right_dvr_sensor_normal.png"));
  EXPECT_EQ(at(image, 139 + 7, 110 + 26 + 7), colour("right_dvr_sensor_select.png"));
  EXPECT_EQ(at(image, 139 + 7, 110 + 52 + 7), colour("right_dvr_sensor_normal.png"));
}

// A recorder may report more cameras, sensors and outputs than the view has fields or a
// mask has bits: those are left out, never a crash.
TEST_F(DVRInfoViewTest, ChannelsPastTheFieldsAndMaskBitsAreLeftOut) {
  // Forty of each, past both the 16 fields and buttons and the 32 bits of a mask.
  view_->updateCameraCount(40, 40, 40);
  view_->updateCameraInfoArray(cameras(40));
  view_->updateMotionMask(BitMask32(0xFFFFFFFFu));
  view_->updateSensorMask(BitMask32(0xFFFFFFFFu));
  view_->enableAlarmButton(true);
  // Outputs 20 and -1 have no button and are skipped, while output 2 still reaches its button.
  view_->updateAlarmInfo(std::vector<AlarmCommand>{AlarmCommand(20, true, true, ""), AlarmCommand(-1, true, true, ""),
                                                   AlarmCommand(2, true, true, "")});
  // Thirty extra rows of height, so rows past the form's sixteen fall inside the image.
  const QImage image = render(213, 519 + 26 * 30);
  // Row 31 is camera 32, the last one a 32-bit mask can cover.
  EXPECT_EQ(at(image, 117 + 7, 110 + 26 * 31 + 7), colour("right_dvr_motion_select.png"));
  EXPECT_EQ(at(image, 117 + 7, 110 + 26 * 32 + 7), colour("right_dvr_motion_normal.png")) << "camera 33 has no bit";
  // Sensor 36 (row 35) has no bit, so it shows the normal picture although every bit is set.
  EXPECT_EQ(at(image, 139 + 7, 110 + 26 * 35 + 7), colour("right_dvr_sensor_normal.png"));
  // Only sixteen text fields exist; titles of later cameras are not written anywhere.
  EXPECT_EQ(view_->cameraTextArray()[15]->text(), "Door 16");
  EXPECT_TRUE(view_->alarmButtonForTag(2)->isChecked());
  view_->updateAlarmInfo(std::nullopt);
  EXPECT_FALSE(view_->alarmButtonForTag(15)->isEnabled());
}

TEST_F(DVRInfoViewTest, ShowsTheSiteAsPlainTextAndAutoDetectedSitesWithoutAddress) {
  SiteInfo site;
  // The markup must come back as literal text, because the field shows plain text.
  site.setName(QString("<b>Lobby</b>"));
  site.setAddress(QString("10.0.0.7"));
  site.setDvrInfo(QString("front desk"));
  site.setUser(QString("admin"));
  site.setCameraCount(4);
  site.setSensorCount(2);
  site.setAlarmCount(3);
  view_->showSiteStatus(&site);
  EXPECT_EQ(view_->siteNameField()->text(), "<b>Lobby</b>");
  EXPECT_EQ(view_->siteNameField()->textFormat(), Qt::PlainText);
  EXPECT_EQ(view_->addressField()->text(), "10.0.0.7");
  EXPECT_EQ(view_->siteInfoField()->text(), "front desk");
  EXPECT_EQ(view_->userInfoField()->text(), "admin");
  EXPECT_EQ(view_->cameraCount(), 4);
  EXPECT_EQ(view_->sensorCount(), 2);
  EXPECT_EQ(view_->alarmCount(), 3);

  // With auto-detect on, the address field reads "Auto Detection" instead of the stored address,
  // and absent recorder info or user leave their fields empty.
  site.setAutoDetect(true);
  site.setDvrInfo(std::nullopt);
  site.setUser(std::nullopt);
  view_->showSiteStatus(&site);
  EXPECT_EQ(view_->addressField()->text(), "Auto Detection");
  EXPECT_EQ(view_->siteInfoField()->text(), "");
  EXPECT_EQ(view_->userInfoField()->text(), "");

  // A null site clears all four fields and resets the counts.
  view_->showSiteStatus(nullptr);
  for (QLabel* field : {view_->siteNameField(), view_->addressField(), view_->siteInfoField(), view_->userInfoField()})
    EXPECT_EQ(field->text(), "");
  EXPECT_EQ(view_->cameraCount(), 0);
  EXPECT_EQ(view_->alarmCount(), 0);
}

TEST_F(DVRInfoViewTest, CameraTitlesShowOnlyForNormalInactiveAndVideoLossCameras) {
  std::vector<CameraInfo> list = cameras(5);
  // Statuses 2 and 3 keep their titles; status 0 blanks one; covert level 3 on the fifth camera
  // gives "CAM" plus its number + 1.
  list[1].setStatus(2);
  list[2].setStatus(3);
  list[3].setStatus(0);
  list[4].setCovertLevel(3);
  view_->updateCameraInfoArray(list);
  const auto& fields = view_->cameraTextArray();
  EXPECT_EQ(fields[0]->text(), "Door 1");
  EXPECT_EQ(fields[1]->text(), "Door 2");
  EXPECT_EQ(fields[2]->text(), "Door 3");
  EXPECT_EQ(fields[3]->text(), "");
  EXPECT_EQ(fields[4]->text(), "CAM5") << "a hidden camera shows its default title";
  EXPECT_EQ(fields[5]->text(), "");
  // With no camera info the result is the empty string.
  EXPECT_EQ(DVRInfoView::stringByCameraInfo(nullptr, 0), "");
  view_->updateCameraInfoArray(cameras(1));
  // fields refers to the view's own array, so it sees this second update.
  EXPECT_EQ(fields[1]->text(), "") << "titles of rows gone are cleared";
}

TEST_F(DVRInfoViewTest, FieldsWidenWithTheViewAndAlarmButtonsKeepToTheRightEdge) {
  view_->updateCameraInfoArray(cameras(2));
  view_->resize(300, 519);
  // The stored change is design width minus current width: 213 - 300 = -87.
  EXPECT_EQ(view_->changedViewWidthValue(), 213.0 - 300.0);
  // Fields holding a camera are 87 wider; the site field and alarm buttons shift or grow by the
  // same amount.
  EXPECT_EQ(view_->cameraTextArray()[0]->width(), 81 + 87);
  EXPECT_EQ(view_->cameraTextArray()[1]->width(), 81 + 87);
  EXPECT_EQ(view_->cameraTextArray()[2]->width(), 81) << "rows without a camera keep their width";
  EXPECT_EQ(view_->siteNameField()->width(), 125 + 87);
  EXPECT_EQ(view_->userInfoField()->height(), view_->siteNameField()->height());
  EXPECT_EQ(view_->alarmButtonForTag(0)->x(), 161 + 87);
  view_->resize(150, 519);
  // At 150 the change is +63, so the fields lose 63.
  EXPECT_EQ(view_->cameraTextArray()[0]->width(), 81 - 63);
  EXPECT_EQ(view_->siteNameField()->width(), 125 - 63);
  view_->resize(60, 519);
  // At 60 the site field would be 125 - 153 = -28 wide; it ends at 0.
  EXPECT_EQ(view_->siteNameField()->width(), 0);
}

TEST_F(DVRInfoViewTest, AlarmButtonsFollowTheOutputCountAndStates) {
  view_->updateCameraCount(4, 0, 4);
  view_->enableAlarmButton(true);
  // Only buttons for outputs below the count of 4 are shown.
  for (int tag = 0; tag < 16; ++tag) EXPECT_EQ(view_->alarmButtonForTag(tag)->isHidden(), tag >= 4) << tag;

  // The output given with true, true ends checked and enabled; output 0, absent from the list,
  // stays unchecked.
  view_->updateAlarmInfo(std::vector<AlarmCommand>{AlarmCommand(1, true, true, ""), AlarmCommand(3, true, false, "")});
  EXPECT_FALSE(view_->alarmButtonForTag(0)->isChecked());
  EXPECT_TRUE(view_->alarmButtonForTag(1)->isChecked());
  EXPECT_TRUE(view_->alarmButtonForTag(1)->isEnabled());

  view_->updateAlarmInfo(std::vector<AlarmCommand>{});
  EXPECT_TRUE(view_->alarmButtonForTag(1)->isChecked()) << "an empty list changes nothing";

  view_->updateAlarmInfo(std::nullopt);
  for (int tag = 0; tag < 4; ++tag) {
    EXPECT_FALSE(view_->alarmButtonForTag(tag)->isChecked()) << tag;
    EXPECT_FALSE(view_->alarmButtonForTag(tag)->isEnabled()) << tag;
  }

  // The button is turned on by hand so that enableAlarmButton(false) has something to switch off.
  view_->alarmButtonForTag(2)->setEnabled(true);
  view_->alarmButtonForTag(2)->setChecked(true);
  view_->enableAlarmButton(false);
  EXPECT_FALSE(view_->alarmButtonForTag(2)->isChecked());
  EXPECT_TRUE(view_->alarmButtonForTag(2)->isEnabled()) << "switched off, not disabled";
  EXPECT_FALSE(view_->alarmButtonForTag(2)->isHidden());
}

TEST_F(DVRInfoViewTest, AClickAsksForTheOutputsNewState) {
  view_->updateCameraCount(0, 0, 2);
  view_->enableAlarmButton(true);
  std::vector<std::pair<int, bool>> asked;
  // The button is checkable, so each click flips it and the view reports the tag as channel with
  // the new checked state: first true, then false.
  QObject::connect(view_, &DVRInfoView::changeAlarmState, [&](int channel, bool on) { asked.emplace_back(channel, on); });
  view_->alarmButtonForTag(1)->click();
  view_->alarmButtonForTag(1)->click();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(1, true));
  EXPECT_EQ(asked[1], std::make_pair(1, false));
}

TEST_F(DVRInfoViewTest, EveryPictureNameLoadsFromTheResources) {
  // Every table entry must match a real resource; otherwise solidPicture would quietly fall back
  // to a 1 x 1 picture.
  for (const auto& [name, unused] : pictureColours()) {
    QString base = name;
    base.chop(4);
    EXPECT_FALSE(imageResource(base, "png").isNull()) << name.toStdString();
  }
}

// The page with the application's own pictures and a recorder's worth of data: four
// cameras (one with motion, one with video loss, one inactive), two sensors (one active) and
// two alarm outputs (one on). With ZELVO_SCREENSHOT_DIR set to a folder the pictures are
// saved there as status-panel-213.png and status-panel-narrow.png:
//   ZELVO_SCREENSHOT_DIR=$PWD/docs xvfb-run -a -s "-screen 0 1280x1024x24"
//     build/default/tests/viewcontrollers_gui_tests --gtest_filter='DVRInfoViewScreenshot*'
TEST(DVRInfoViewScreenshot, ALiveRecorderAtTheDesignWidthAndNarrowed) {
  // No image loader is set here, so the view draws the application's own pictures.
  QWidget host;
  host.resize(400, 600);
  QWidget* placeholder = test::makeDVRInfoForm().release();
  placeholder->setParent(&host);
  DVRInfoView* view = DVRInfoView::replacePlaceholder(placeholder);
  host.show();
  QCoreApplication::processEvents();
  SiteInfo site;
  site.setName(QString("Front office"));
  site.setAddress(QString("192.168.1.20"));
  site.setDvrInfo(QString("Ground floor"));
  site.setUser(QString("admin"));
  site.setCameraCount(4);
  site.setSensorCount(2);
  site.setAlarmCount(2);
  view->showSiteStatus(&site);
  std::vector<CameraInfo> list(4);
  const char* titles[] = {"Entrance", "Yard", "Store", "Office"};
  // By the picture cases these are normal, normal, video loss and inactive.
  const int32_t states[] = {1, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    list[i].setNumber(i);
    list[i].setTitle(titles[i]);
    list[i].setStatus(states[i]);
    list[i].setCovertLevel(1);
  }
  view->updateCameraInfoArray(list);
  // Bit 0 marks motion on the first camera; bit 1 marks the second sensor active.
  view->updateMotionMask(BitMask32(0b01));
  view->updateSensorMask(BitMask32(0b10));
  view->enableAlarmButton(true);
  // Output 0 is given with true, true and output 1 with true, false.
  view->updateAlarmInfo(std::vector<AlarmCommand>{AlarmCommand(0, true, true, ""), AlarmCommand(1, true, false, "")});
  for (const auto& [width, name] : {std::pair{213, "status-panel-213.png"}, std::pair{160, "status-panel-narrow.png"}}) {
    view->resize(width, 300);
    QCoreApplication::processEvents();
    QImage image(view->size(), QImage::Format_RGB32);
    view->render(&image);
    // x 6 is one column into the first site row's left piece, which is drawn from x 5 and ends at
    // y 28; the pixel must equal one of the resource's own pixels.
    EXPECT_EQ(image.pixelColor(5 + 1, 28 - 10), imageResource("right_info_bg_3", "png").pixelColor(1, 10));
    // The site field keeps width - 88: 125 at 213 and 72 at 160.
    EXPECT_EQ(view->siteNameField()->width(), width - 88);
    EXPECT_FALSE(view->alarmButtonForTag(1)->isHidden());
    EXPECT_TRUE(view->alarmButtonForTag(2)->isHidden());
    // The images are written to disk only when the variable is set and not empty.
    if (const QByteArray folder = qgetenv("ZELVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
      const QString path = QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name));
      EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    }
  }
}

}  // namespace
}  // namespace zelvo
