/*
 * Keeps four sliders and a reset button in step with a CameraConfiguration. configuration() reads
 * the sliders, dividing by kSliderScale, and showConfiguration and showNothing write them through
 * setValues with signals blocked. Only a slider's own valueChanged and reset() emit colorChanged,
 * each time with all four values.
 */
#include "ViewControllers/SitePanel/ColorControls.h"

#include <QAbstractButton>
#include <QSlider>

#include "Foundation/Assert.h"

namespace zelvo {

namespace {

// The sliders run -100..100 for -1.0..1.0.
constexpr float kSliderScale = 100.0f;

}  // namespace

ColorControls::ColorControls(Outlets outlets, QObject* parent) : QObject(parent), outlets_(outlets) {
  for (QSlider* slider : outlets_.sliders) {
    ZELVO_PRECONDITION(slider);
    // A move of any one slider announces the whole configuration, not just that slider's value.
    connect(slider, &QSlider::valueChanged, this, [this] { emit colorChanged(configuration()); });
  }
  ZELVO_PRECONDITION(outlets_.reset);
  connect(outlets_.reset, &QAbstractButton::clicked, this, &ColorControls::reset);
}

QSlider* ColorControls::slider(int index) const {
  ZELVO_PRECONDITION(index >= Hue && index <= Contrast);
  return outlets_.sliders[static_cast<size_t>(index)];
}

CameraConfiguration ColorControls::configuration() const {
  auto value = [this](int index) { return static_cast<float>(slider(index)->value()) / kSliderScale; };
  return CameraConfiguration{value(Hue), value(Saturation), value(Brightness), value(Contrast)};
}

void ColorControls::showConfiguration(const CameraConfiguration& configuration) {
  setEnabled(true);
  // Values are rounded to the slider step: a hue of 0.256 shows as 26 and reads back as 0.26.
  setValues({qRound(configuration.hue * kSliderScale), qRound(configuration.saturation * kSliderScale),
             qRound(configuration.brightness * kSliderScale), qRound(configuration.contrast * kSliderScale)});
}

void ColorControls::showNothing() {
  setValues({0, 0, 0, 0});
  setEnabled(false);
}

void ColorControls::reset() {
  setValues({0, 0, 0, 0});
  // The sliders are zeroed silently, then a single colorChanged carries all four zeros.
  emit colorChanged(configuration());
}

void ColorControls::setValues(const std::array<int, 4>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    QSlider* slider = outlets_.sliders[i];
    // Blocking keeps shown values from being announced. The previous blocked state is restored,
    // not forced off.
    const bool blocked = slider->blockSignals(true);
    slider->setValue(values[i]);
    slider->blockSignals(blocked);
  }
}

void ColorControls::setEnabled(bool enabled) {
  for (QSlider* slider : outlets_.sliders) slider->setEnabled(enabled);
  outlets_.reset->setEnabled(enabled);
}

}  // namespace zelvo
