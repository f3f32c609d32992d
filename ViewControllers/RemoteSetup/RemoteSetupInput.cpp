/*
 * Turns the window's key, text and mouse events into the recorder's KeyInput and MouseInput
 * records, and checks the dialog size and setup port the window takes. keyInputs tries specialKey
 * first and otherwise hands a press's text to textInputs, which filters each UTF-16 unit through
 * typable and builds it with character. The other functions stand alone, and none of them keeps
 * state.
 */
#include "ViewControllers/RemoteSetup/RemoteSetupInput.h"

#include <cmath>
#include <limits>

namespace zelvo::remotesetup {

namespace {

// Navigation and forward-delete keys map whatever the modifiers are. Backspace and Return map only
// when unmodified, so a Shift+Return falls through to the text path.
std::optional<int> specialKey(int key, Qt::KeyboardModifiers modifiers) {
  switch (key) {
    case Qt::Key_Up:
      return KeyInputKeyUpArrow;
    case Qt::Key_Down:
      return KeyInputKeyDownArrow;
    case Qt::Key_Left:
      return KeyInputKeyLeftArrow;
    case Qt::Key_Right:
      return KeyInputKeyRightArrow;
    case Qt::Key_Delete:
      return KeyInputKeyForwardDelete;
    case Qt::Key_Home:
      return KeyInputKeyHome;
    case Qt::Key_End:
      return KeyInputKeyEnd;
    default:
      break;
  }
  const bool modified = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (modified) return std::nullopt;
  switch (key) {
    case Qt::Key_Backspace:
      return KeyInputKeyDelete;
    case Qt::Key_Return:
      return KeyInputKeyReturn;
    default:
      return std::nullopt;
  }
}

// Units 0x20 to 0xFF, except 0x7F, pass, so each passing unit fits in one byte: U+00E9 passes,
// U+0100 does not.
bool typable(char16_t unit) { return unit >= 0x20 && unit != 0x7F && unit <= 0xFF; }

KeyInput character(char16_t unit) {
  KeyInput input;
  input.key = KeyInputKeyCharacter;
  input.state = KeyInputStateDown;
  // The unit goes through an unsigned byte first: U+00E9 (233) ends as the signed byte -23.
  input.character = static_cast<int8_t>(static_cast<uint8_t>(unit));
  return input;
}

}  // namespace

std::vector<KeyInput> keyInputs(const KeyEvent& event) {
  // A release that is part of auto-repeat sends nothing; auto-repeated presses still pass.
  if (!event.press && event.autoRepeat) return {};
  if (auto key = specialKey(event.key, event.modifiers)) {
    KeyInput input;
    input.key = *key;
    input.state = event.press ? KeyInputStateDown : KeyInputStateUp;
    input.character = 0;
    return {input};
  }
  // Releases of non-special keys carry no record, and Shift alone does not block typed text.
  if (!event.press) return {};
  if (event.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  return textInputs(event.text);
}

std::vector<KeyInput> textInputs(const QString& text) {
  std::vector<KeyInput> inputs;
  for (QChar unit : text) {
    if (typable(unit.unicode())) inputs.push_back(character(unit.unicode()));
  }
  return inputs;
}

KeyInput deleteInput() {
  KeyInput input;
  input.key = KeyInputKeyDelete;
  input.state = KeyInputStateDown;
  input.character = 0;
  return input;
}

MouseInput mouseInputAtPoint(QPointF point, int state) {
  MouseInput input;
  input.type = MouseInputTypePrimary;
  input.state = state;
  input.point = point;
  return input;
}

std::optional<QSize> clientSizeForDialogRect(const QRectF& dialogRect) {
  const double width = dialogRect.width();
  const double height = dialogRect.height();
  auto inRange = [](double side) { return std::isfinite(side) && side >= MinDialogSide && side <= MaxDialogSide; };
  if (!inRange(width) || !inRange(height)) return std::nullopt;
  // Casting truncates, so a side of 640.7 becomes 640; NaN and infinities have already failed
  // isfinite.
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

unsigned setupPort(std::optional<qint64> sitePort) {
  if (!sitePort) return 0;
  const qint64 port = *sitePort;
  // The bound leaves room for the +2. A port of 8000 gives 8002, while a negative port or one
  // within 2 of the unsigned maximum gives 0.
  if (port < 0 || port > static_cast<qint64>(std::numeric_limits<unsigned>::max()) - 2) return 0;
  return static_cast<unsigned>(port + 2);
}

}  // namespace zelvo::remotesetup
