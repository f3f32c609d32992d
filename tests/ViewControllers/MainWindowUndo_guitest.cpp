// Edit > Undo and Redo under real key presses: a removed site comes back and goes again,
// the menu names the change, and the saved store holds what the tree shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "support/SharedDeviceLock.h"
#include "support/XPointer.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/support/Wait.h"
#include "ui_MainWindowController.h"

namespace zelvo::test {
namespace {

// Adds a key sender and a lookup of stored site rows by name to the main-window fixture.
class MainWindowUndoTest : public MainWindowFixture {
 protected:
  // A key press through the X server's test extension, to the focused window.
  static void key(XPointer& keyboard, const char* keys) {
    // The --clearmodifiers option lifts any modifiers held on the shared display, so only the
    // given chord is typed; a failed run is a fatal failure.
    ASSERT_TRUE(keyboard.run({"key", "--clearmodifiers", QString::fromLatin1(keys)}));
  }
  // Reads the stored rows, not the tree, and the first site with this name decides. No such row,
  // or an unset deleted flag, counts as not deleted.
  bool savedAsDeleted(const QString& name) {
    for (const auto& site : all<Site>())
      if (site->name() == std::optional<QString>(name)) return site->deleted().value_or(false);
    return false;
  }
};

TEST_F(MainWindowUndoTest, CtrlZBringsARemovedSiteBackAndCtrlShiftZRemovesItAgain) {
  storeSite("Lobby", 2);
  XPointer keyboard;
  open();
  // Keys from the X server reach only the active window, so the window sits in the pointer area
  // and must be active before any key is sent.
  window_->move(PointerArea);
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QAction* undo = window_->ui()->actionUndo;
  QAction* redo = window_->ui()->actionRedo;
  EXPECT_FALSE(undo->isEnabled()) << "nothing to take back yet";

  select(siteNode("Lobby"));
  // The removal goes through the actions directly, so only Undo and Redo travel as real keys.
  window_->addressBookActions().removeSite();
  ASSERT_EQ(siteNode("Lobby"), nullptr);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo Remove Site");

  window_->siteTreeViewController()->outlineView()->setFocus();
  key(keyboard, "ctrl+z");
  ASSERT_TRUE(waitUntil([&] { return siteNode("Lobby") != nullptr; }));
  // The undo is saved at once: no unsaved changes are left, and the stored row is no longer marked
  // deleted.
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_FALSE(savedAsDeleted("Lobby"));
  EXPECT_EQ(redo->text(), "Redo Remove Site");
  EXPECT_EQ(undo->text(), "Undo");

  // Redo marks the stored row deleted again, and the next Ctrl+Z brings it back once more.
  key(keyboard, "ctrl+shift+z");
  ASSERT_TRUE(waitUntil([&] { return siteNode("Lobby") == nullptr; }));
  EXPECT_TRUE(savedAsDeleted("Lobby"));
  key(keyboard, "ctrl+z");
  ASSERT_TRUE(waitUntil([&] { return siteNode("Lobby") != nullptr; }));
  // Reopening reads the store anew, so the site must be saved as shown after the last undo.
  reopen();
  EXPECT_NE(siteNode("Lobby"), nullptr) << "the saved store holds what was shown";
}

TEST_F(MainWindowUndoTest, AStoredFavouriteAndItsRenameAreTakenBackInTurn) {
  auto row = storeSite("Lobby", 2);
  open();
  bindSite(row);
  window_->ui()->actionAddFavorite->trigger();
  ASSERT_NE(favoriteNode("Untitled Favorite"), nullptr);
  auto node = favoriteNode("Untitled Favorite");
  node->setNodeTitle("Night");
  // The new title becomes an undoable rename only through editFavorite.
  window_->addressBookActions().editFavorite();
  ASSERT_NE(favoriteNode("Night"), nullptr);
  EXPECT_EQ(window_->ui()->actionUndo->text(), "Undo Rename Favorite");
  // Undo steps come back newest first: the rename, then the add.
  window_->addressBookActions().undo();
  EXPECT_NE(favoriteNode("Untitled Favorite"), nullptr);
  EXPECT_EQ(favoriteNames(), std::vector<QString>{"Untitled Favorite"});
  EXPECT_EQ(window_->ui()->actionUndo->text(), "Undo Add Favorite");
  window_->addressBookActions().undo();
  EXPECT_TRUE(tree().favoriteNode().children().empty());
  // The add is taken back in the store as well as in the tree.
  EXPECT_TRUE(all<Favorite>().empty());
  // Two redos replay the add and then the rename, and the result is saved.
  window_->addressBookActions().redo();
  window_->addressBookActions().redo();
  EXPECT_NE(favoriteNode("Night"), nullptr);
  EXPECT_EQ(favoriteNames(), std::vector<QString>{"Night"});
  EXPECT_FALSE(context_->hasChanges());
}

}  // namespace
}  // namespace zelvo::test
