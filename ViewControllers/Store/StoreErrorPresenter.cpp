/*
 * Routes store errors to alerts and a lasting notice. present() opens the failing state on a first
 * failed save, then hands the error to show(). show() drops duplicates and either drains the queue
 * at once or defers the drain to a queued call while a notification is being delivered.
 */
#include "ViewControllers/Store/StoreErrorPresenter.h"

#include <QMetaObject>
#include <algorithm>

#include "Foundation/NotificationCenter.h"

namespace zelvo {

namespace {

// Detail is left out, so two failures that differ only in the database's words count as one alert.
bool sameError(const StoreError& a, const StoreError& b) {
  return a.domain == b.domain && a.code == b.code && a.description == b.description &&
         a.failureReason == b.failureReason;
}

}  // namespace

StoreErrorPresenter::StoreErrorPresenter(Alert alert, Notice notice, QObject* parent)
    : QObject(parent), alert_(std::move(alert)), notice_(std::move(notice)) {}

void StoreErrorPresenter::present(const StoreError& error) {
  // Once startFailing has run, a later failed save also stops at the next line, so a store opened
  // unable to save never raises a save alert.
  if (error.isStoreError(StoreError::SaveFailed)) {
    if (failing_) return;  // said already; the notice stays up
    failing_ = error;
    if (notice_) notice_(failing_);
  }
  show(error);
}

void StoreErrorPresenter::saved() {
  if (!failing_) return;
  failing_.reset();
  if (notice_) notice_(std::nullopt);
}

void StoreErrorPresenter::startFailing(const StoreError& why) {
  failing_ = why;
  if (notice_) notice_(failing_);
}

void StoreErrorPresenter::show(const StoreError& error) {
  if (showing_ && sameError(*showing_, error)) return;
  if (std::any_of(pending_.begin(), pending_.end(), [&](const StoreError& e) { return sameError(e, error); })) return;
  pending_.push_back(error);
  if (NotificationCenter::isDelivering()) {
    // scheduled_ makes several errors raised during one delivery share a single queued showPending
    // call.
    if (!scheduled_) {
      scheduled_ = true;
      QMetaObject::invokeMethod(
          this, [this] { showPending(); }, Qt::QueuedConnection);
    }
    return;
  }
  // A modal loop already showing one shows the next after it.
  if (!showing_) showPending();
}

void StoreErrorPresenter::showPending() {
  scheduled_ = false;
  if (showing_) return;  // the alert on screen shows the rest when it is closed
  // showing_ stays set while alert_ runs a possible modal loop, so a nested show() only queues;
  // this loop then shows what was queued.
  while (!pending_.empty()) {
    showing_ = pending_.front();
    pending_.pop_front();
    if (alert_) alert_(*showing_);
    showing_.reset();
  }
}

}  // namespace zelvo
