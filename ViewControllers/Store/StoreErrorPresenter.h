#pragma once
// How the window tells the operator about the address book's errors. A save that
// fails starts a failing state: the first failure is said (an alert), the window then
// keeps a lasting notice up until a save works again, and the failures in between say
// nothing more: a recorder's camera information is saved at every reconnection, and
// an alert for each would bury the window. A store opened unable to keep changes has
// said so at start: it starts in the failing state, with the notice and no alert.
//
// An error found inside an observer of a notification is shown once the main loop has
// it back: a modal loop inside the observer would run the other senders' notifications
// inside it, on top of the one not yet finished. Errors outside one are shown at once.
// The same error waiting to be shown, or being shown, is not queued again. Main
// thread only.

#include <QObject>
#include <deque>
#include <functional>
#include <optional>

#include "ViewControllers/Store/StoreError.h"

namespace zelvo {

class StoreErrorPresenter : public QObject {
 public:
  using Alert = std::function<void(const StoreError&)>;
  // The lasting notice: the error of the failing state, or none when it is over.
  using Notice = std::function<void(const std::optional<StoreError>&)>;

  StoreErrorPresenter(Alert alert, Notice notice, QObject* parent = nullptr);

  void present(const StoreError& error);
  // A save has worked: the failing state, if any, is over.
  void saved();
  // The store was opened unable to keep changes, and said why at start.
  void startFailing(const StoreError& why);

  // The failing state's error, or none.
  const std::optional<StoreError>& failing() const { return failing_; }

 private:
  void show(const StoreError& error);
  void showPending();

  Alert alert_;
  Notice notice_;
  std::optional<StoreError> failing_;
  std::deque<StoreError> pending_;
  std::optional<StoreError> showing_;
  bool scheduled_ = false;
};

}  // namespace zelvo
