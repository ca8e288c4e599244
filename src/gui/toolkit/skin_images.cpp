#include "gui/toolkit/skin_images.h"

#include "platform/paths.h"
#include "skin/skin_files.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QWidget>

namespace quillet {
namespace {

QByteArray ReadPicture(const QString& name, QString* found_name) {
  for (const QString& candidate : {name, QStringLiteral("images/") + name}) {
    QByteArray bytes = ReadSkinFile(candidate);
    if (!bytes.isEmpty()) {
      *found_name = candidate;
      return bytes;
    }
  }
  return QByteArray();
}

// Files for the style sheet's pictures: a private folder in the user's cache folder, brought up
// to date at each start (never the shared temp folder, and nothing left behind there). Empty when
// it cannot be had; the style sheet then goes without pictures.
QString PictureFolder() {
  static const QString folder = [] {
    QString error;
    const QString work = PrivateWorkFolder(&error);
    const QString pictures = work.isEmpty() ? QString() : work + QStringLiteral("/skin-pictures");
    if (pictures.isEmpty() || !EnsurePrivateFolder(pictures, &error)) {
      qWarning().noquote() << "No folder for the skin's pictures:" << error;
      return QString();
    }
    return pictures;
  }();
  return folder;
}

// Writes `bytes` to `path` unless the file already holds exactly them (the usual case after the
// first start: no write and no flush to the disk on the way to the window).
bool WritePictureFile(const QString& path, const QByteArray& bytes) {
  QFile existing(path);
  if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
      existing.readAll() == bytes) {
    return true;
  }
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QPixmap Render(QSvgRenderer& renderer, const QSize& size, qreal device_pixel_ratio) {
  const QSize target = size.isEmpty() ? renderer.defaultSize() : size;
  QPixmap pixmap(target * device_pixel_ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  return pixmap;
}

bool IsSvg(const QString& name) {
  return name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

}  // namespace

QPixmap SkinPixmap(const QString& name, const QSize& size, qreal device_pixel_ratio) {
  QString found;
  const QByteArray bytes = ReadPicture(name, &found);
  if (bytes.isEmpty()) return QPixmap();
  if (IsSvg(found)) {
    QSvgRenderer renderer(bytes);
    return renderer.isValid() ? Render(renderer, size, device_pixel_ratio) : QPixmap();
  }
  QPixmap pixmap;
  pixmap.loadFromData(bytes);
  return pixmap;
}

QIcon SkinIcon(const QString& name, const QList<int>& sides) {
  QString found;
  const QByteArray bytes = ReadPicture(name, &found);
  QIcon icon;
  if (bytes.isEmpty() || !IsSvg(found)) return icon;
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return icon;
  for (const int side : sides) icon.addPixmap(Render(renderer, QSize(side, side), 1.0));
  return icon;
}

namespace {

constexpr char kSkinImageProperty[] = "skinImage";
// Set on a control whose picture is still to be drawn.
constexpr char kPendingProperty[] = "skinImagePending";

// A label shows the picture; a button shows it as its icon, filling the button.
void DrawSkinImage(QWidget* control) {
  control->setProperty(kPendingProperty, QVariant());
  const QString name = control->property(kSkinImageProperty).toString();
  const QPixmap pixmap = SkinPixmap(name, control->size(), control->devicePixelRatioF());
  if (pixmap.isNull()) {
    qWarning().noquote() << "Skin picture missing:" << name;
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setPixmap(pixmap);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setIcon(QIcon(pixmap));
    button->setIconSize(control->size());
  }
}

bool ShowsSkinImage(const QWidget* control) {
  return (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control)) &&
         !control->property(kSkinImageProperty).toString().isEmpty();
}

// Draws a control's picture when the control is first shown.
class DrawOnShow : public QObject {
 public:
  explicit DrawOnShow(QWidget* control) : QObject(control) { control->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* control = static_cast<QWidget*>(watched);
      if (control->property(kPendingProperty).toBool()) DrawSkinImage(control);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void ApplySkinImages(QWidget* root) {
  for (auto* control : root->findChildren<QWidget*>()) {
    if (!ShowsSkinImage(control)) continue;
    control->setProperty(kPendingProperty, true);
    new DrawOnShow(control);
  }
}

void DrawPendingSkinImages(QWidget* root) {
  for (auto* control : root->findChildren<QWidget*>())
    if (control->property(kPendingProperty).toBool()) DrawSkinImage(control);
}

QString SkinStyleSheet() {
  QString sheet = QString::fromUtf8(ReadSkinFile(QStringLiteral("style.qss")));
  static const QRegularExpression address(QStringLiteral("url\\(skin:([^)]+)\\)"));
  const QString folder = PictureFolder();
  if (folder.isEmpty()) return sheet;
  QRegularExpressionMatchIterator it = address.globalMatch(sheet);
  QStringList names;
  while (it.hasNext()) names << it.next().captured(1).trimmed();
  names.removeDuplicates();
  for (const QString& name : names) {
    const QByteArray bytes = ReadSkinFile(name);
    const QString path =
        QDir(folder).filePath(QString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
    if (bytes.isEmpty() || !WritePictureFile(path, bytes)) {
      qWarning().noquote() << "Skin picture missing:" << name;
      continue;
    }
    sheet.replace(QStringLiteral("url(skin:") + name + QLatin1Char(')'),
                  QStringLiteral("url(") + path + QLatin1Char(')'));
  }
  return sheet;
}

}  // namespace quillet
