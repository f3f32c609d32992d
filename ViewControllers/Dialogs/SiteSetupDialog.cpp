/*
 * Runs one window-modal site form per call. prepareAdd or prepareEdit loads the fields from the
 * SiteRow and sets cancelled_, then each field change reruns validateButton to gate the OK button.
 * accept checks the name through the injected callback and copies every field into the row only
 * when the name is free, clearing cancelled_ before the dialog closes. The duplicate-name alert is
 * one message box held through a guarded pointer: a repeated attempt raises it, and done closes it
 * together with the dialog.
 */
#include "ViewControllers/Dialogs/SiteSetupDialog.h"

#include <QMessageBox>

#include "Foundation/Assert.h"
#include "ViewControllers/Controls/NSNumbericTextField.h"
#include "ViewControllers/Dialogs/DialogSheet.h"
#include "ui_SiteSetupDialog.h"

namespace zelvo {

namespace {

const QString DuplicateNameMessage =
    QStringLiteral("Please enter different site name. \nSame site name already exists.");

}  // namespace

SiteSetupDialog::SiteSetupDialog(HasSameSiteName hasSameSiteName, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SiteSetupDialog>()), hasSameSiteName_(std::move(hasSameSiteName)) {
  // accept calls the callback without a null check, so an empty callback is refused here.
  ZELVO_PRECONDITION(hasSameSiteName_ != nullptr);
  ui_->setupUi(this);
  // Window modality blocks only the parent window, not the rest of the application.
  setWindowModality(Qt::WindowModal);
  ui_->name->setMaxStringCount(NameLimit);
  ui_->port->setMaxStringCount(PortLimit);
  ui_->dvrInfo->setMaxStringCount(DvrInfoLimit);
  ui_->password->setMaxStringCount(PasswordLimit);
  ui_->user->setMaxStringCount(UserLimit);

  // The initializer list needs one element type, so the custom fields are cast to their QLineEdit
  // base. Any text change in these fields rechecks the OK button.
  for (QLineEdit* field : {static_cast<QLineEdit*>(ui_->name), ui_->address, static_cast<QLineEdit*>(ui_->port),
                           static_cast<QLineEdit*>(ui_->dvrInfo), static_cast<QLineEdit*>(ui_->password)})
    connect(field, &QLineEdit::textChanged, this, &SiteSetupDialog::validateButton);
  connect(ui_->user, &QComboBox::editTextChanged, this, &SiteSetupDialog::validateButton);
  // Picking an entry from the user list goes through textComboChanged, not the full check.
  connect(ui_->user, &QComboBox::activated, this, &SiteSetupDialog::textComboChanged);
  // clicked fires only for user clicks, not for setChecked, so the prepare methods call
  // enableLogin themselves.
  connect(ui_->autoLogin, &QCheckBox::clicked, this, &SiteSetupDialog::changeAutoLoginState);
  connect(ui_->button, &QPushButton::clicked, this, &SiteSetupDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &SiteSetupDialog::reject);
}

SiteSetupDialog::~SiteSetupDialog() = default;

void SiteSetupDialog::add(std::shared_ptr<SiteRow> site, QWidget* from) {
  // The sheet is attached before the fields are loaded, and exec then blocks until the run ends;
  // the open variants below return at once instead.
  attachSheet(*this, from);
  prepareAdd(std::move(site));
  exec();
}

void SiteSetupDialog::edit(std::shared_ptr<SiteRow> site, QWidget* from) {
  attachSheet(*this, from);
  prepareEdit(std::move(site));
  exec();
}

void SiteSetupDialog::openAdd(std::shared_ptr<SiteRow> site, QWidget* from) {
  attachSheet(*this, from);
  prepareAdd(std::move(site));
  open();
}

void SiteSetupDialog::openEdit(std::shared_ptr<SiteRow> site, QWidget* from) {
  attachSheet(*this, from);
  prepareEdit(std::move(site));
  open();
}

bool SiteSetupDialog::isValidPort(const QString& text) {
  // For example, "0" and "65536" are rejected and "10101" is accepted.
  const int port = NSNumbericTextField::integerValue(text);
  return port >= 1 && port <= 65535;
}

void SiteSetupDialog::prepareAdd(std::shared_ptr<SiteRow> site) {
  ZELVO_PRECONDITION(site != nullptr);
  site_ = std::move(site);
  // Each run starts cancelled, so Escape, Cancel or closing the window leaves wasCancelled true.
  cancelled_ = true;
  adding_ = true;
  setWindowTitle(QStringLiteral("Add Site"));
  ui_->button->setText(QStringLiteral("Add"));
  ui_->name->setStoredText(QString());
  ui_->address->setText(QString());
  // A new site starts with this port, so only name and address must be typed before OK enables.
  ui_->port->setStoredText(QStringLiteral("10101"));
  ui_->dvrInfo->setStoredText(QString());
  ui_->user->setStoredText(QString());
  ui_->password->setStoredText(QString());
  autoLoginValue_ = false;
  ui_->autoLogin->setChecked(false);
  enableLogin(false);
  ui_->name->setFocus();
  validateButton();
}

void SiteSetupDialog::prepareEdit(std::shared_ptr<SiteRow> site) {
  ZELVO_PRECONDITION(site != nullptr);
  site_ = std::move(site);
  cancelled_ = true;
  adding_ = false;
  setWindowTitle(QStringLiteral("Edit Site"));
  ui_->button->setText(QStringLiteral("Edit"));
  ui_->name->setStoredText(site_->name().value_or(QString()));
  // Selecting the whole name lets typing replace it.
  ui_->name->selectAll();
  ui_->address->setText(site_->address().value_or(QString()));
  // A record without a port shows an empty field, which keeps OK disabled until one is typed.
  const std::optional<qint64> port = site_->port();
  ui_->port->setStoredText(port ? QString::number(*port) : QString());
  ui_->dvrInfo->setStoredText(site_->dvrInfo().value_or(QString()));
  // autoLoginValue_ is set first because enableLogin uses it to decide whether the user and
  // password fields are usable.
  autoLoginValue_ = site_->autoLogin().value_or(false);
  ui_->autoLogin->setChecked(autoLoginValue_);
  enableLogin(autoLoginValue_);
  ui_->user->setStoredText(site_->user().value_or(QString()));
  ui_->password->setStoredText(site_->password().value_or(QString()));
  ui_->name->setFocus();
  validateButton();
}

void SiteSetupDialog::enableLogin(bool on) {
  ui_->user->setEnabled(on);
  ui_->password->setEnabled(on);
}

void SiteSetupDialog::changeAutoLoginState(bool on) {
  autoLoginValue_ = on;
  // Turning auto login off clears the user and password, so a record saved afterwards keeps no old
  // credentials.
  if (!on) {
    ui_->user->setStoredText(QString());
    ui_->password->setStoredText(QString());
  }
  enableLogin(on);
  validateButton();
}

bool SiteSetupDialog::requiredFieldsFilled() const {
  return !ui_->name->text().isEmpty() && !ui_->address->text().isEmpty() && isValidPort(ui_->port->text());
}

void SiteSetupDialog::validateButton() {
  // False only when auto login is checked with an empty user. For example, a valid name, address
  // and port with auto login on and no user keep OK disabled.
  const bool loginComplete = !(ui_->autoLogin->isChecked() && ui_->user->currentText().isEmpty());
  ui_->button->setEnabled(requiredFieldsFilled() && loginComplete);
}

void SiteSetupDialog::textComboChanged() {
  // A user picked from the list: the login is complete, the rest may still be missing.
  if (requiredFieldsFilled()) ui_->button->setEnabled(true);
}

void SiteSetupDialog::accept() {
  // Return and programmatic calls come here too: nothing is written past a disabled OK.
  if (!isVisible() || !ui_->button->isEnabled() || site_ == nullptr) return;
  const QString name = ui_->name->text();
  // The row's own URI is passed so that, in an edit, the record is not counted as a duplicate of
  // itself.
  if (hasSameSiteName_(name, site_->objectURI())) {
    // Nothing is written and cancelled_ stays true; the dialog stays open for another name.
    showAlert();
    return;
  }
  site_->setName(name);
  site_->setAddress(ui_->address->text());
  site_->setPort(NSNumbericTextField::integerValue(ui_->port->text()));
  site_->setAutoLogin(ui_->autoLogin->isChecked());
  // currentText covers both a typed user and one picked from the list.
  site_->setUser(ui_->user->currentText());
  site_->setPassword(ui_->password->text());
  site_->setDvrInfo(ui_->dvrInfo->text());
  // Only a new site takes sixteen cameras until its recorder says how many it has; an
  // edited one keeps what its recorder reported, also while this dialog was open.
  if (adding_) {
    site_->setIndex(0);
    site_->setCameraCount(16);
  }
  // Cleared before QDialog::accept, so anything reacting to finished already sees the run as not
  // cancelled.
  cancelled_ = false;
  QDialog::accept();
}

void SiteSetupDialog::done(int result) {
  // Closing the alert here keeps it from outliving the run; with WA_DeleteOnClose it deletes
  // itself and alert_ becomes null.
  if (alert_) alert_->close();
  QDialog::done(result);
}

void SiteSetupDialog::showAlert() {
  if (alert_) {
    alert_->raise();
    return;
  }
  // Parented to the dialog, so it goes when the dialog is destroyed even if it is never closed.
  alert_ = new QMessageBox(QMessageBox::Warning, windowTitle(), DuplicateNameMessage, QMessageBox::Ok, this);
  alert_->setObjectName(QStringLiteral("duplicateNameAlert"));
  alert_->setTextFormat(Qt::PlainText);
  alert_->setWindowModality(Qt::WindowModal);
  alert_->setAttribute(Qt::WA_DeleteOnClose);
  alert_->open();
}

}  // namespace zelvo
