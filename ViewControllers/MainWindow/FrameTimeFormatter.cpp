/*
 * Builds one ICU date format at construction and reuses it for every call. The pattern generator
 * turns the skeleton into the locale's best pattern, which is opened with the utility's time-zone
 * ID. dateTimeString converts a DateTime to a QDateTime through the utility, then formats its
 * epoch milliseconds with ICU. Any ICU failure leaves the format null, so every later call answers
 * "--".
 */
#include "ViewControllers/MainWindow/FrameTimeFormatter.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace zelvo {

namespace {
const QString NoTime = QStringLiteral("--");

std::u16string utf16(const QString& text) {
  // QString already stores UTF-16, so its code units are copied as they are; the size counts code
  // units, not characters.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}
}  // namespace

// Keeps the ICU handle out of the header; the destructor closes the format if one was opened.
struct FrameTimeFormatter::Icu {
  UDateFormat* format = nullptr;
  ~Icu() {
    if (format) udat_close(format);
  }
};

FrameTimeFormatter::FrameTimeFormatter()
    : FrameTimeFormatter(DateTimeUtility::sharedDateTimeUtility()->locale(),
                         DateTimeUtility::sharedDateTimeUtility()->timeZone()) {}

FrameTimeFormatter::FrameTimeFormatter(const std::string& locale, const QTimeZone& zone)
    : utility_(zone, locale), icu_(std::make_unique<Icu>()) {
  UErrorCode status = U_ZERO_ERROR;
  UDateTimePatternGenerator* generator = udatpg_open(locale.c_str(), &status);
  if (U_FAILURE(status)) return;
  const std::u16string skeleton = utf16(QString::fromLatin1(Skeleton));
  // Fixed 128-unit buffer; a longer result is rejected by the length check below rather than used
  // truncated.
  UChar best[128];
  const int32_t length = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.data()),
                                               static_cast<int32_t>(skeleton.size()), best, 128, &status);
  // The pattern has already been copied into best, so the generator can close before the status
  // check.
  udatpg_close(generator);
  if (U_FAILURE(status) || length <= 0 || length > 128) return;
  pattern_ = QString::fromUtf16(reinterpret_cast<const char16_t*>(best), length);
  // The zone comes from the utility, so formatting and conversion use the same zone.
  const std::u16string zoneId = utf16(QString::fromUtf8(utility_.timeZone().id()));
  icu_->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), reinterpret_cast<const UChar*>(zoneId.data()),
                           static_cast<int32_t>(zoneId.size()), best, length, &status);
  if (U_FAILURE(status)) {
    if (icu_->format) udat_close(icu_->format);
    icu_->format = nullptr;
  }
}

FrameTimeFormatter::~FrameTimeFormatter() = default;

QString FrameTimeFormatter::dateTimeString(const DateTime& time) const {
  if (time.isBlank() || !icu_->format) return NoTime;
  const QDateTime instant = utility_.nsdateFromDateTime(time);
  if (!instant.isValid()) return NoTime;
  UErrorCode status = U_ZERO_ERROR;
  UChar text[128];
  const int32_t length =
      udat_format(icu_->format, static_cast<UDate>(instant.toMSecsSinceEpoch()), text, 128, nullptr, &status);
  if (U_FAILURE(status) || length <= 0 || length > 128) return NoTime;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace zelvo
