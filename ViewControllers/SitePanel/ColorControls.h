#pragma once
// The colour section of the site panel's control page: four sliders (hue, saturation,
// brightness, contrast, each -100 to 100 for -1.0 to 1.0) and their reset button. It
// shows the selected plane's colours as it is told, and says what the operator sets as
// one typed change; it knows nothing of the wall. Main thread only.
//
// Showing a plane's values is no change of them: only the operator's moves and the reset
// button are announced.

#include <QObject>
#include <array>

#include "openglkit/CameraConfiguration.h"

class QAbstractButton;
class QSlider;

namespace zelvo {

class ColorControls : public QObject {
  Q_OBJECT
 public:
  static constexpr int Hue = 0, Saturation = 1, Brightness = 2, Contrast = 3;

  struct Outlets {
    std::array<QSlider*, 4> sliders{};  // by Hue ... Contrast
    QAbstractButton* reset = nullptr;
  };

  // Every outlet is there, and outlives this.
  explicit ColorControls(Outlets outlets, QObject* parent = nullptr);

  QSlider* slider(int index) const;
  QAbstractButton* resetButton() const { return outlets_.reset; }

  // What the sliders say now.
  CameraConfiguration configuration() const;

  // A plane with a client: its values, the controls enabled.
  void showConfiguration(const CameraConfiguration& configuration);
  // No client on the selected plane: all at 0, the controls disabled.
  void showNothing();

  // The reset button's action: all at 0, announced.
  void reset();

 signals:
  void colorChanged(const zelvo::CameraConfiguration& configuration);

 private:
  void setValues(const std::array<int, 4>& values);
  void setEnabled(bool enabled);

  Outlets outlets_;
};

}  // namespace zelvo
