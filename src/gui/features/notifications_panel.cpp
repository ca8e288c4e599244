/*
 * Builds on the server page a card with a title, one checkbox per entry of NotifyKinds() and a
 * close link; the layout's link toggles the card. Each checkbox stores its kind's name in a
 * property, which Open and Save map back to a kind. Open reloads NotifySettings and sets the boxes
 * from it. A click loads the settings again, changes that one kind and saves; a failed save turns
 * the box back and shows a toast. If the page or the link is missing from the layout, nothing is
 * built and panel() stays null.
 */
#include "gui/features/notifications_panel.h"

#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "notify/notify_settings.h"
#include "skin/language_table.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {
namespace {

// Object names in the skin layout.
constexpr char kLink[] = "notify_button";
constexpr char kPage[] = "server_page";
constexpr char kKindProperty[] = "notifyKind";
constexpr char kSaveFailedTextId[] = "res_notify_save_failed";
// Where the panel sits on the server page: above the link, over the settings' lower part.
constexpr int kLeft = 32;
constexpr int kWidth = 532;
// The card's bottom edge on the page. Its top follows from the size hint: a hint of 200 gives a
// top of 398.
constexpr int kBottom = 598;

}  // namespace

NotificationsPanel::NotificationsPanel(WindowViews& views, QWidget* layout)
    : QObject(layout), views_(views) {
  auto* page = LayoutControl(layout, QLatin1String(kPage));
  auto* link = LayoutControl<QAbstractButton>(layout, QLatin1String(kLink));
  // Either one missing leaves the feature inert, with panel_ null.
  if (!page || !link) return;
  panel_ = new QFrame(page);
  panel_->setObjectName(QStringLiteral("notify_panel"));
  panel_->setProperty("skinStyle", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(16, 12, 16, 12);
  rows->setSpacing(4);
  auto* title = new QLabel(panel_);
  title->setObjectName(QStringLiteral("notify_panel_title"));
  title->setProperty("skinStyle", QStringLiteral("group_title"));
  SetTextId(title, QStringLiteral("res_notifications"));
  rows->addWidget(title);
  for (const NotifyKindInfo& info : NotifyKinds()) {
    auto* check = new QCheckBox(panel_);
    check->setObjectName(QStringLiteral("notify_switch_") + QLatin1String(info.name));
    check->setProperty("skinStyle", QStringLiteral("setting_check"));
    // Ties the box to its kind by name, for Open and Save.
    check->setProperty(kKindProperty, QLatin1String(info.name));
    SetTextId(check, QStringLiteral("res_notify_") + QLatin1String(info.name));
    rows->addWidget(check);
    switches_ << check;
    connect(check, &QAbstractButton::clicked, this, [this, check] { Save(check); });
  }
  auto* close = new QPushButton(panel_);
  close->setObjectName(QStringLiteral("notify_panel_close"));
  close->setProperty("skinStyle", QStringLiteral("link"));
  SetTextId(close, QStringLiteral("res_notify_close"));
  rows->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QAbstractButton::clicked, panel_, &QWidget::hide);
  const int height = panel_->sizeHint().height();
  panel_->setGeometry(kLeft, kBottom - height, kWidth, height);
  panel_->hide();
  Subscribe(link, QStringLiteral("click"), [this] {
    // A second click on the link closes the card.
    if (panel_->isVisible()) return panel_->hide();
    Open();
  });
}

void NotificationsPanel::Open() {
  // Read on each open, so a change made through quillet-cli since the last open shows.
  const NotifySettings settings = NotifySettings::Load();
  for (QAbstractButton* check : switches_) {
    const auto kind = NotifyKindNamed(check->property(kKindProperty).toString());
    if (kind) check->setChecked(settings.IsOn(*kind));
  }
  panel_->show();
  panel_->raise();
}

void NotificationsPanel::Save(QAbstractButton* check) {
  const auto kind = NotifyKindNamed(check->property(kKindProperty).toString());
  // A name that maps to no kind is ignored.
  if (!kind) return;
  // A fresh load, so the other kinds keep what the file holds rather than what the boxes show.
  NotifySettings settings = NotifySettings::Load();
  settings.SetOn(*kind, check->isChecked());
  QString why;
  if (settings.Save(&why)) return;
  // Undoes the click, so the box matches the file that stayed as it was.
  check->setChecked(!check->isChecked());
  views_.ShowToast(UserMessage::FromServer(
      FillStringPlaceholders(LanguageText(QLatin1String(kSaveFailedTextId)), {why})));
}

}  // namespace quillet
