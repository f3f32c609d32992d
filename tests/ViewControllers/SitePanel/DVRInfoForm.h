// The site panel's status page as its form lays it out at the design size: the
// placeholder DVRInfoView::fillPlaceholder takes its outlets from. Shared by the view's
// tests and the camera-information bench.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

#include "ViewControllers/SitePanel/DVRInfoView.h"

namespace zelvo::test {

inline std::unique_ptr<QWidget> makeDVRInfoForm() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName("dvrView");
  page->resize(213, 519);
  const char* infoNames[] = {"siteName", "address", "siteInfo", "userInfo"};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(page.get());
    label->setObjectName(infoNames[i]);
    label->setGeometry(44, 10 + 21 * i, 125, 16);
  }
  for (int i = 0; i < DVRInfoView::FieldCount; ++i) {
    auto* label = new QLabel(page.get());
    label->setObjectName(QString("cameraText%1").arg(i + 1));
    label->setGeometry(5, 109 + 26 * i, 81, 16);
    label->setProperty("tag", i);
    auto* button = new QPushButton(QString::number(i + 1), page.get());
    button->setObjectName(QString("alarm%1").arg(i + 1));
    button->setGeometry(161, 108 + 26 * i, 48, 18);
    button->setCheckable(true);
    button->setProperty("tag", i);
  }
  return page;
}

}  // namespace zelvo::test
