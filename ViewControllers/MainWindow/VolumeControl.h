#pragma once
// The toolbar's volume: a slider over the sound's gain (0 to 1) and two buttons that set
// it to silence and to full. The slider shows the gain once, when this is made; from then
// on each move of the slider sets the gain. Main thread only.

#include <QObject>
#include <functional>

class QAbstractButton;
class QSlider;

namespace zelvo {

class VolumeControl : public QObject {
  Q_OBJECT
 public:
  struct Outlets {
    QSlider* slider = nullptr;
    QAbstractButton* maximize = nullptr;
    QAbstractButton* mute = nullptr;
  };

  // Every outlet is there and outlives this. gain reads the gain, adjustGain sets it.
  VolumeControl(Outlets outlets, const std::function<float()>& gain, std::function<void(float)> adjustGain,
                QObject* parent = nullptr);

  // The buttons' actions.
  void maximize();
  void mute();

 private:
  void apply();

  Outlets outlets_;
  std::function<void(float)> adjustGain_;
};

}  // namespace zelvo
