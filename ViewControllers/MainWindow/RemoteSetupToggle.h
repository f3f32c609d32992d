#pragma once
// The toolbar's remote-setup toggle. Turned on, it opens the remote-setup window on the
// site of the wall's selected plane; turned off, it closes the window. The menus' Remote
// Setup opens the window on the tree's selected site (what the store holds now, after the
// login question) and turns the toggle on. While off, the toggle is enabled only when the
// selected plane has a client; it never says a window is open when none opened.
// Made by the main window once its form has loaded, which tells it of the wall's selection
// and of the window's closing. Main thread only; what it is given must outlive it.

#include <QByteArray>
#include <functional>
#include <memory>

class QAbstractButton;
class QObject;

namespace zelvo {

class SiteInfo;
class SiteTreeViewController;
class VideoViewController;
class WallMainWindowPort;

class RemoteSetupToggle {
 public:
  struct Window {
    // Shows the remote-setup window connected to the site; false when it did not open.
    std::function<bool(QObject* sender, const std::shared_ptr<SiteInfo>& site)> show;
    std::function<void()> close;
  };

  // `sender` is what the menus' openings come from (the main window); `mainWindow` gives
  // the site as the store holds it and asks for the login.
  RemoteSetupToggle(QAbstractButton& button, VideoViewController& wall, SiteTreeViewController& tree,
                    WallMainWindowPort& mainWindow, QObject& sender, Window window);

  // The toggle was clicked.
  void connectSetup();
  // The menus' Remote Setup: the selected row's site (a camera row's site); nothing for a
  // section or a favourite.
  void connectSetupFromMenu();
  // A site's archive; a favourite's is a caller's error.
  void connectSetupFromConnectionTarget(const QByteArray& data);
  // The remote-setup window is closing, whoever closed it.
  void remoteSetupWindowWillClose();
  // The wall's selected plane or its client changed.
  void updateButtonState();

 private:
  void showState(bool open);

  QAbstractButton& button_;
  VideoViewController& wall_;
  SiteTreeViewController& tree_;
  WallMainWindowPort& mainWindow_;
  QObject& sender_;
  Window window_;
};

}  // namespace zelvo
