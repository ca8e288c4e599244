// Pictures of the skin: drawn from the archive's SVG or PNG files at the screen's scale, and the
// style sheet's "skin:" addresses turned into files Qt can read. UI thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace quillet {

// The picture `name` (looked up as given, then under "images/") at `size` device-independent
// pixels for a screen of `device_pixel_ratio`; a null picture when the skin has none.
QPixmap SkinPixmap(const QString& name, const QSize& size, qreal device_pixel_ratio);

// The SVG picture `name` (looked up as SkinPixmap does) drawn for each of the square `sides`, read
// and parsed once; a null icon when the skin has no such SVG picture.
QIcon SkinIcon(const QString& name, const QList<int>& sides);

// Gives each label and button under `root` the picture named by its "skinImage" property; a
// button shows it as its icon, filling the button. A picture is drawn when its control is first
// shown, or by DrawPendingSkinImages, so that the pictures of pages not shown at start cost
// nothing before the window appears. (A picture the style sheet names would load Qt's SVG icon
// plugin before the window appears.)
void ApplySkinImages(QWidget* root);

// Draws every picture under `root` that ApplySkinImages left for later.
void DrawPendingSkinImages(QWidget* root);

// The skin's style sheet with every "url(skin:NAME)" replaced by a file holding that picture.
QString SkinStyleSheet();

}  // namespace quillet
