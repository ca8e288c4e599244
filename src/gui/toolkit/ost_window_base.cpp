#include "gui/toolkit/ost_window_base.h"

#include "gui/toolkit/shadow_window.h"
#include "gui/toolkit/skin_form_loader.h"
#include "gui/toolkit/skin_images.h"
#include "gui/toolkit/start_profile.h"
#include "gui/toolkit/text_ids.h"
#include "gui/toolkit/window_rules.h"
#include "net/http_lib.h"
#include "platform/host_link/share_map_manager.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace quillet {
namespace {
constexpr int kCaptionHeight = 68;
constexpr int kCornerRadius = 16;
const char kShadowPicture[] = "bgshadw.png";
// The window's rounded frame within `area`.
QPainterPath RoundedFrame(const QRectF& area) {
  QPainterPath frame;
  frame.addRoundedRect(area, kCornerRadius, kCornerRadius);
  return frame;
}

}  // namespace

OstWindowBase::OstWindowBase(const Options& options, QWidget* parent)
    : QWidget(parent), options_(options), task_helper_(TaskHelper::GetInstance()) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Without a compositing manager the X server ignores a window's alpha, and the transparent
  // corners would show black: there the window is cut to its rounded frame instead (Create).
  desktop_blends_ = ShadowWindow::DesktopCanBlend();
  if (desktop_blends_) setAttribute(Qt::WA_TranslucentBackground);
  // The window has no frame, so where no window manager turns Alt+F4 into a close request the
  // window does it itself; it ends the program like the close button.
  auto* alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  alt_f4->setContext(Qt::WindowShortcut);
  connect(alt_f4, &QShortcut::activated, this, &QWidget::close);
  StartMark("  window base");
  if (options_.link_to_host)
    host_link_ = std::make_unique<ShareMapManger>(
        options_.host ? *options_.host : ShareMapManger::Options::FromConfig());
  StartMark("  host link");
}

OstWindowBase::~OstWindowBase() = default;

bool OstWindowBase::Create() {
  QString error;
  if (!LoadSkinForm(SkinFile(), this, &error, PartsBuiltAfterFirstPaint(), &deferred_parts_)) {
    qCritical().noquote() << "The window layout could not be loaded:" << error;
    return false;
  }
  StartMark("skin form loaded");
  setFixedSize(size());
  if (!desktop_blends_) setMask(QRegion(RoundedFrame(rect()).toFillPolygon().toPolygon()));
  const QString sheet = SkinStyleSheet();
  StartMark("  style sheet read");
  setStyleSheet(sheet);
  StartMark("style sheet");
  InitWindow();
  StartMark("InitWindow");
  if (desktop_blends_) {
    shadow_ = new ShadowWindow(this);
    shadow_->SetPicture(shadow_picture(), dpi_);
  }
  StartMark("shadow");
  return true;
}

void OstWindowBase::InitWindow() {
  language_ = CurrentLanguage().name();
  UpdateDpi();
  if (host_link_)
    host_link_->SetLanguageCallback([this](const QString& language) { UpdateLanguage(language); });
}

void OstWindowBase::UpdateLanguage(const QString& requested) {
  QString language = requested;
  QByteArray table = ReadSkinFile(LanguageFileName(language));
  if (table.isEmpty()) {
    language = FallbackLanguage(KestrunIdentity().type);
    table = ReadSkinFile(LanguageFileName(language));
    if (table.isEmpty()) return;
  }
  LanguageTable& texts = CurrentLanguage();
  texts.Clear();
  texts.SetName(language);
  texts.LoadXml(table);
  font_charset_ = FontCharsetFor(language);
  language_ = language;
  qInfo().noquote() << "Window language " + language + " (asked for " + requested + ")";
  ResolveTextIds(this);
  // Labels that size themselves to their text are measured again.
  for (QLabel* label : findChildren<QLabel*>())
    if (label->property("autoWidth").toBool()) label->adjustSize();
  update();
}

void OstWindowBase::CompleteBuild() {
  if (build_complete_) return;
  build_complete_ = true;
  deferred_parts_.Build(this);
  InitAfterFirstPaint();
  DrawPendingSkinImages(this);
  StartMark("built after the first paint");
}

void OstWindowBase::AfterFirstPaint() {
  emit firstPainted();
  CompleteBuild();
}

QString OstWindowBase::shadow_picture() const {
  return ShadowPictureName(QString::fromLatin1(kShadowPicture), dpi_);
}

void OstWindowBase::UpdateDpi() {
  const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
  const double logical =
      shown_on ? shown_on->logicalDotsPerInch() * shown_on->devicePixelRatio() : 96.0;
  dpi_ = CapDpi(logical);
  qInfo().noquote() << "Screen DPI" << logical << "used as" << dpi_ << "with the shadow picture"
                    << shadow_picture();
}

void OstWindowBase::paintEvent(QPaintEvent*) {
  if (!painted_) {
    painted_ = true;
    StartMark("first paint");
    // After this paint has reached the screen: the queued call runs once the event that drew the
    // window is done.
    QMetaObject::invokeMethod(this, &OstWindowBase::AfterFirstPaint, Qt::QueuedConnection);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, so that the border's line falls on whole pixels.
  const QPainterPath area = RoundedFrame(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  painter.fillPath(area, QColor(0x1B, 0x1E, 0x24));
  painter.setPen(QColor(255, 255, 255, 28));
  painter.drawPath(area);
}

void OstWindowBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight) {
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    return;
  }
  QWidget::mousePressEvent(event);
}

void OstWindowBase::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program's loop.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QWidget::closeEvent(event);
}

bool OstWindowBase::event(QEvent* event) {
  if (event->type() == QEvent::ScreenChangeInternal) {
    UpdateDpi();
    if (shadow_) shadow_->SetPicture(shadow_picture(), dpi_);
  }
  return QWidget::event(event);
}

}  // namespace quillet
