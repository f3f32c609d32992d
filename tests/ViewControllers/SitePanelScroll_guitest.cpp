// The site panel's status page at the main window's smallest size (900 x 600), fed by a
// recorder of sixteen cameras (the recorder emulator on loopback, real live clients): the
// last camera's row is reached with the X server's wheel (xdotool) over the page, and its
// title reads whole. With ZELVO_SCREENSHOT_DIR set, the window is saved there scrolled to
// the end as site-panel-900x600.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>

#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "support/SharedDeviceLock.h"
#include "support/Wait.h"
#include "support/XPointer.h"

namespace zelvo::test {
namespace {

emulator::LiveRecorderConfig sixteenCameras() {
  emulator::LiveRecorderConfig c;
  c.cameras.clear();
  for (int i = 0; i < 16; ++i) c.cameras.push_back({"Cam " + std::to_string(i + 1), 1, 1, 0, 0, {0, 0, 0, 0}});
  // Pictures are not what this test looks at.
  c.framePause = std::chrono::milliseconds(500);
  return c;
}

emulator::RecorderConfig recorderConfig() {
  emulator::RecorderConfig c;
  c.videoInCount = 16;
  c.users = {{"admin", "admin", 0xFFFFFFFF}};
  return c;
}

class SitePanelScrollTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    // The window's clients end their connections before the recorder goes.
    MainWindowFixture::TearDown();
    recorder_.reset();
    media_.reset();
  }

  std::unique_ptr<emulator::LiveRecorder> media_;  // outlives its emulator
  std::unique_ptr<emulator::RecorderEmulator> recorder_;
};

TEST_F(SitePanelScrollTest, TheLastCameraRowIsReachedWithTheWheelAtTheSmallestWindow) {
  if (!XPointer::available()) GTEST_SKIP() << "xdotool not installed";
  media_ = std::make_unique<emulator::LiveRecorder>(sixteenCameras());
  recorder_ = std::make_unique<emulator::RecorderEmulator>(recorderConfig());
  media_->install(*recorder_);
  ASSERT_TRUE(recorder_->start());
  auto site = storeSite(QStringLiteral("Yard"), 16);
  site->setAddress(QStringLiteral("127.0.0.1"));
  site->setPort(recorder_->port());
  site->setPassword(QStringLiteral("admin"));
  ASSERT_TRUE(context_->save());

  MainWindowComponents parts = components();
  parts.wall.clients = &sharedLiveClientFactory();
  window_ = std::make_unique<MainWindowController>(std::move(parts));
  window_->setManagedObjectContext(context_);
  window_->setManagedObjectModel(context_->managedObjectModel());
  window_->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->move(PointerArea);
  // Asked smaller still, it keeps its smallest size.
  window_->resize(600, 400);
  ASSERT_TRUE(waitUntil([&] { return window_->size() == QSize(900, 600); })) << window_->width() << "x"
                                                                             << window_->height();

  select(siteNode(QStringLiteral("Yard")));
  window_->connectSelected();
  DVRInfoView* view = window_->dvrInfoView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    return view->cameraCount() == 16 && view->cameraTextArray().size() == 16 &&
           view->cameraTextArray()[15]->text() == QStringLiteral("Cam 16");
  }));
  QLabel* last = view->cameraTextArray()[15];
  QScrollArea* scroll = qobject_cast<QScrollArea*>(view->parentWidget() ? view->parentWidget()->parentWidget() : nullptr);
  ASSERT_NE(scroll, nullptr) << "the status page scrolls";
  QWidget* viewport = scroll->viewport();
  auto lastRowShows = [&] {
    const QRect row(last->mapTo(viewport, QPoint(0, 0)), last->size());
    return viewport->rect().contains(row);
  };
  ASSERT_FALSE(lastRowShows()) << "the page is tall enough for all sixteen rows: nothing to scroll";

  XPointer pointer;
  const QPoint at = viewport->mapToGlobal(viewport->rect().center());
  ASSERT_TRUE(pointer.run({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click",
                           "--repeat", "10", "--delay", "30", "5"}));
  ASSERT_TRUE(waitUntil(lastRowShows)) << "scrolled to " << scroll->verticalScrollBar()->value() << " of "
                                       << scroll->verticalScrollBar()->maximum();
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
  // Its title reads whole beside the scroll bar, and the row's pictures are not under it.
  EXPECT_TRUE(last->isVisible());
  EXPECT_LE(last->fontMetrics().horizontalAdvance(last->text()), last->width());
  EXPECT_LE(view->width() + scroll->verticalScrollBar()->width(), scroll->width());

  // And back up with the wheel: the site's name shows again.
  ASSERT_TRUE(pointer.run({"click", "--repeat", "10", "--delay", "30", "4"}));
  ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() == 0; }));

  ASSERT_TRUE(pointer.run({"click", "--repeat", "10", "--delay", "30", "5"}));
  ASSERT_TRUE(waitUntil(lastRowShows));
  QApplication::processEvents();
  const QByteArray dir = qgetenv("ZELVO_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(window_->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("site-panel-900x600.png")));
  }
}

}  // namespace
}  // namespace zelvo::test
