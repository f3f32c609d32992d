#include "ViewControllers/MainWindow/VolumeControl.h"

#include <QAbstractButton>
#include <QSlider>

#include "Foundation/Assert.h"

namespace zelvo {

VolumeControl::VolumeControl(Outlets outlets, const std::function<float()>& gain, std::function<void(float)> adjustGain,
                             QObject* parent)
    : QObject(parent), outlets_(outlets), adjustGain_(std::move(adjustGain)) {
  ZELVO_PRECONDITION(outlets_.slider && outlets_.maximize && outlets_.mute && gain && adjustGain_);
  // Shown before the slider is heard: showing the gain must not write it back rounded.
  outlets_.slider->setValue(qRound(outlets_.slider->maximum() * gain()));
  // The maximise and mute buttons push in while held.
  outlets_.maximize->setDown(false);
  outlets_.mute->setDown(false);
  connect(outlets_.slider, &QSlider::valueChanged, this, &VolumeControl::apply);
  connect(outlets_.maximize, &QAbstractButton::clicked, this, &VolumeControl::maximize);
  connect(outlets_.mute, &QAbstractButton::clicked, this, &VolumeControl::mute);
}

void VolumeControl::maximize() {
  outlets_.slider->setValue(outlets_.slider->maximum());
  apply();
}

void VolumeControl::mute() {
  outlets_.slider->setValue(outlets_.slider->minimum());
  apply();
}

void VolumeControl::apply() {
  const int maximum = outlets_.slider->maximum();
  if (maximum <= 0) return;
  adjustGain_(static_cast<float>(outlets_.slider->value()) / static_cast<float>(maximum));
}

}  // namespace zelvo
