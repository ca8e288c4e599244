/*
 * Adds a read-only list of setting changes to the window's "popwarning_layout" pop-up and runs the
 * configuration save from the window. OnClickSave checks the restart cool-down and asks for
 * confirmation. On a Custom page with a built form, it also fills the list from a diff of the
 * catalogue, the window's option list and the form's save list. The confirmation calls
 * UpdateConfig, which pushes either the page's preset or the Custom list through the window's
 * session and keeps the window busy until the outcome arrives. The event filter hides the list
 * whenever the pop-up hides.
 */
#include "gui/config_save.h"

#include "base/ostler_thread.h"
#include "gui/main_window.h"
#include "gui/settings_form.h"
#include "gui/settings_row.h"
#include "settings/config_text.h"
#include "settings/form_rules.h"
#include "settings/local_settings.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>

namespace quillet {
namespace {

constexpr char kSaveConfigTip[] = "res_save_config_tip";
constexpr char kConfigNow[] = "res_config_now";
constexpr char kConfigInvalid[] = "res_config_invalid";
// Where the change list sits: above the confirmation card, below the drag area.
const QRect kChangePanelGeometry(98, 72, 400, 140);

// Looks up the language table's text for a Latin-1 resource id.
QString Text(const char* id) { return LanguageText(QString::fromLatin1(id)); }

}  // namespace

ConfigSave::ConfigSave(MainWindow* window, SettingsForm* form, WorldOptionList* world_options)
    : QObject(window), window_(window), form_(form), world_options_(world_options) {
  QWidget* pop = window_->FindControl(QStringLiteral("popwarning_layout"));
  // Without the pop-up nothing is built: change_panel_ and change_text_ stay null, which is why
  // ShowChangeList and change_list_text check them.
  if (!pop) return;
  change_panel_ = new QScrollArea(pop);
  change_panel_->setObjectName(QStringLiteral("config_change_list"));
  change_panel_->setProperty("skinStyle", QStringLiteral("change_list"));
  change_panel_->setGeometry(kChangePanelGeometry);
  change_panel_->setWidgetResizable(true);
  change_panel_->setFocusPolicy(Qt::NoFocus);
  change_text_ = new QLabel;
  change_text_->setObjectName(QStringLiteral("config_change_text"));
  change_text_->setTextFormat(Qt::PlainText);  // values are the owner's text, never markup
  change_text_->setWordWrap(true);
  change_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  change_text_->setContentsMargins(14, 10, 14, 10);
  change_panel_->setWidget(change_text_);
  change_panel_->hide();
  // The list belongs to the save's confirmation only: it goes when the pop-up goes.
  pop->installEventFilter(this);
}

bool ConfigSave::eventFilter(QObject* watched, QEvent* event) {
  // Only a hide of the list's parent, the pop-up, hides the list; every event still passes on
  // unfiltered below.
  if (event->type() == QEvent::Hide && change_panel_ && watched == change_panel_->parent())
    change_panel_->hide();
  return QObject::eventFilter(watched, event);
}

QString ConfigSave::change_list_text() const {
  return change_text_ ? change_text_->text() : QString();
}

int ConfigSave::CurrentPage() const {
  auto* tab = window_->FindControl<QStackedWidget>(QStringLiteral("config_tab"));
  // With no "config_tab" control, page 0 is assumed, which is below kCustomPage and so is handled
  // as a preset page.
  return tab ? tab->currentIndex() : 0;
}

void ConfigSave::OnClickSave() {
  // A refused cool-down stops before any confirmation is shown.
  if (!window_->CheckRestartCooldown()) return;
  const bool custom = CurrentPage() >= SettingsForm::kCustomPage;
  window_->ShowConfirmation(QString::fromLatin1(kSaveConfigTip), QString::fromLatin1(kConfigNow),
                            [this] { UpdateConfig(); });
  // The list is filled only for a Custom page whose form was built; preset pages get the question
  // alone.
  if (custom && form_->built())
    ShowChangeList(
        DiffOptionLists(form_->catalogue_items(), *world_options_, form_->ListForSave()));
}

void ConfigSave::ShowChangeList(const QList<SettingChange>& changes) {
  if (!change_panel_) return;
  QStringList lines{Text("res_config_changes_title")};
  // An empty diff still shows the title, followed by the "no changes" line.
  if (changes.isEmpty()) lines << Text("res_config_no_changes");
  const QString not_set = Text("res_config_not_set");
  const ChangeSummary summary = SummarizeChanges(changes);
  for (const SettingChange& change : summary.listed)
    lines << QStringLiteral("%1: %2 \u2192 %3")
                 .arg(change.name, change.added ? not_set : change.old_value, change.new_value);
  // Changes that SummarizeChanges counts in defaults_added share one counted line instead of being
  // listed.
  if (summary.defaults_added > 0)
    lines << Text("res_config_defaults_added").arg(summary.defaults_added);
  change_text_->setText(lines.join(QLatin1Char('\n')));
  change_panel_->show();
  change_panel_->raise();
}

void ConfigSave::UpdateConfig() {
  const int page = CurrentPage();
  // The shared ending for both kinds of push: it clears the busy state set just before the push
  // and shows the outcome.
  auto done = BindWeak(this, [this](const ActionOutcome& outcome) {
    window_->SetServerBusy(false);
    window_->ShowActionOutcome(outcome);
  });
  // Pages below kCustomPage are preset modes: the page index is cast straight to SettingsMode.
  if (page < SettingsForm::kCustomPage) {
    window_->SetServerBusy(true);
    window_->session().PushPreset(static_cast<SettingsMode>(page), done);
    return;
  }
  // The save button is off while a row is refused; a refused value is never sent all the same.
  if (form_->FirstInvalidRow()) {
    window_->ShowFloatingText(QString::fromLatin1(kConfigInvalid));
    return;
  }
  // Taken once, so the list that is sent is the same one stored after the push.
  const WorldOptionList after = form_->ListForSave();
  window_->SetServerBusy(true);
  window_->session().PushCustom(
      form_->catalogue_items(), after,
      BindWeak(this, [this, after, done](const ActionOutcome& outcome) mutable {
        // The local file keeps the owner's values once they went out (or may have): the form is
        // saved. A save refused before sending leaves the form unsaved.
        if (!outcome.nothing_sent()) {
          *world_options_ = after;
          form_->MarkSaved();
        }
        done(outcome);
      }));
}

}  // namespace quillet
