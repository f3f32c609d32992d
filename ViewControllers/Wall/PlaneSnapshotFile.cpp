/*
 * Supplies the file side of plane snapshots. It builds a name from the camera title and the local
 * time that fits a byte limit, and makes a private temporary folder on first use. It also turns
 * RGBA pixels into a QImage, and writes a JPEG that replaces its target only when the whole encode
 * and commit succeed.
 */
#include "ViewControllers/Wall/PlaneSnapshotFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include "Foundation/Log.h"

namespace zelvo {

namespace {

// Upper bound, in UTF-8 bytes, for the whole file name, literal parts and time included.
constexpr qsizetype MaxNameBytes = 254;

QString safeTitle(const QString& title, qsizetype maxBytes) {
  QString safe;
  qsizetype bytes = 0;
  const QList<uint> codePoints = title.toUcs4();
  for (uint c : codePoints) {
    // Slash, C0 controls, DEL and C1 controls become underscores, so a title adds no path
    // separator or control character to the name.
    if (c == '/' || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) c = '_';
    // UTF-8 length of the code point. The loop stops before the first one that would pass
    // maxBytes, so no character is cut: with 5 bytes left, "ab" plus a 4-byte character needs 6
    // and that character is left out.
    const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes + size > maxBytes) break;
    bytes += size;
    const char32_t ch = c;
    safe += QString::fromUcs4(&ch, 1);
  }
  return safe;
}

}  // namespace

QString snapshotFilename(const QString& cameraTitle, const QDateTime& localTime) {
  // The C locale keeps the digits and the AM/PM marker independent of the user's locale.
  const QString time = QLocale::c().toString(localTime, QStringLiteral("yyyy-MM-dd hh.mm.ss AP"));
  // Counts the literal text and the time so the title gets what remains; if that is negative, the
  // first code point already breaks the loop and the title is empty.
  const qsizetype fixed = QStringLiteral("Zelvo__.jpg").toUtf8().size() + time.toUtf8().size();
  return QStringLiteral("Zelvo_%1_%2.jpg").arg(safeTitle(cameraTitle, MaxNameBytes - fixed), time);
}

QString snapshotFolder() {
  static std::once_flag once;
  static std::unique_ptr<QTemporaryDir> folder;
  // Runs once per process. After a failure the folder stays null, and every later call returns an
  // empty path without trying again.
  std::call_once(once, [] {
    // mkdtemp: a new directory of mode 0700 that nobody else could have placed there.
    folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("Zelvo-snapshots-XXXXXX")));
    if (!folder->isValid()) {
      zelvoLog("Snapshot folder: %s", qPrintable(folder->errorString()));
      folder.reset();
    }
  });
  return folder ? folder->path() : QString();
}

QImage imageFromRgba(const RgbaImage& image) {
  if (image.isNull()) return {};
  // Wraps the pixel buffer with rows of four bytes per pixel, packed. The conversion yields an
  // image owning its own data, so the result does not depend on image.pixels afterwards.
  QImage result(image.pixels.data(), image.width, image.height, qsizetype{image.width} * 4, QImage::Format_RGBA8888);
  return result.convertToFormat(QImage::Format_RGB32);
}

bool writeSnapshotJpeg(const QImage& image, const QString& path) {
  if (image.isNull() || path.isEmpty()) {
    zelvoLog("Snapshot: nothing to write");
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    zelvoLog("Snapshot %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return false;
  }
  if (!image.save(&file, "JPEG")) {
    // Discards the partial temporary file, leaving any existing file at path as it was.
    file.cancelWriting();
    zelvoLog("Snapshot %s: the image did not encode", qPrintable(path));
    return false;
  }
  if (!file.commit()) {
    zelvoLog("Snapshot %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return false;
  }
  return true;
}

}  // namespace zelvo
