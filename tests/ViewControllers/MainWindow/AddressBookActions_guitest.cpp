// The address book's actions on a real store file, beside the undo stack the application
// gives: the window's history follows whichever stack is in use, another book starts an
// empty history, and the steps leave a stack that outlives the actions with them.
#include "ViewControllers/MainWindow/AddressBookActions.h"

#include <gtest/gtest.h>

#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>
#include <memory>

#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/Store/AddressBook.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/Site.h"
#include "tests/ViewControllers/Store/StoreFixture.h"

namespace zelvo::test {
namespace {

class AddressBookActionsTest : public StoreFixture {
 protected:
  void SetUp() override {
    context_ = open();
    ASSERT_NE(context_, nullptr);
    book_ = std::make_unique<AddressBook>(context_, [](const StoreError&) {});
    actions_ = std::make_unique<AddressBookActions>(window_, dialog_, [](QWidget*) { return true; });
    actions_->setAddressBook(*book_);
    QObject::connect(actions_.get(), &AddressBookActions::historyChanged, [this] { ++historyChanges_; });
  }

  void addSite(const QString& name) {
    std::shared_ptr<Site> site = book_->newSite();
    site->setName(name);
    site->setAddress(QStringLiteral("10.0.0.5"));
    site->setPort(9000);
    site->setIndex(0);
    site->setCameraCount(4);
    book_->addSite(site);
  }

  QWidget window_;
  SiteSetupDialog dialog_{[](const QString&, const QUrl&) { return false; }};
  std::shared_ptr<ManagedObjectContext> context_;
  std::unique_ptr<AddressBook> book_;
  std::unique_ptr<AddressBookActions> actions_;
  int historyChanges_ = 0;
};

TEST_F(AddressBookActionsTest, TheHistoryFollowsTheStackInUse) {
  QUndoStack application;
  QUndoStack other;
  actions_->setUndoStack(&other);
  actions_->setUndoStack(&application);
  EXPECT_EQ(actions_->undoStack(), &application);

  historyChanges_ = 0;
  addSite(QStringLiteral("Lobby"));
  EXPECT_EQ(application.undoText(), QStringLiteral("Add Site"));
  EXPECT_GE(historyChanges_, 1);
  // A stack no longer in use moves without the window hearing of it.
  historyChanges_ = 0;
  other.push(new QUndoCommand(QStringLiteral("elsewhere")));
  EXPECT_EQ(historyChanges_, 0);

  // Given none, the actions keep their own again, empty.
  actions_->setUndoStack(nullptr);
  EXPECT_NE(actions_->undoStack(), &application);
  EXPECT_FALSE(actions_->undoStack()->canUndo());
  EXPECT_GE(historyChanges_, 1);
}

TEST_F(AddressBookActionsTest, AnotherBookStartsAnEmptyHistory) {
  addSite(QStringLiteral("Lobby"));
  ASSERT_TRUE(actions_->undoStack()->canUndo());
  AddressBook another(nullptr, [](const StoreError&) {});
  actions_->setAddressBook(another);
  EXPECT_FALSE(actions_->undoStack()->canUndo());
  EXPECT_FALSE(actions_->undoStack()->canRedo());
}

TEST_F(AddressBookActionsTest, TheStepsLeaveAStackThatOutlivesTheActions) {
  QUndoStack application;
  actions_->setUndoStack(&application);
  addSite(QStringLiteral("Lobby"));
  ASSERT_EQ(application.count(), 1);
  actions_.reset();
  EXPECT_EQ(application.count(), 0);
  // Nothing left to reach the book that goes with the window.
  book_.reset();
  application.push(new QUndoCommand(QStringLiteral("later")));
  application.undo();
  EXPECT_EQ(application.count(), 1);
}

}  // namespace
}  // namespace zelvo::test
