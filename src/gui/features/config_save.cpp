/*
 * Runs the settings window's save from "save_button". A click checks that the session is ready and
 * builds a confirmation whose panel lists what the save would change; a confirmed answer calls
 * UpdateConfig. For a preset page, ChangeListText keeps the preset it read in asked_preset_ and
 * asked_page_. UpdateConfig sends that same preset when the page is unchanged, then clears
 * asked_page_. A Custom save sends the form's list and, unless nothing was sent, writes it into
 * the shared option list and marks the form saved. When a save offer is set, both the confirmation
 * panel and the send go through it.
 */
#include "gui/features/config_save.h"

#include "actions/server_session.h"
#include "base/ostler_thread.h"
#include "gui/features/game_save_offer.h"
#include "gui/features/settings_form.h"
#include "gui/features/settings_row.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "service/user_message.h"
#include "settings/catalogue.h"
#include "settings/config_text.h"
#include "settings/form_rules.h"
#include "settings/local_settings.h"
#include "settings/option_settings_text.h"
#include "settings/preset_identity.h"
#include "settings/secret_settings.h"
#include "settings/shown_value.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace quillet {
namespace {

constexpr char kSaveConfigTip[] = "res_save_config_tip";
constexpr char kConfigNow[] = "res_config_now";
constexpr char kConfigInvalid[] = "res_config_invalid";

QString Text(const char* id) { return LanguageText(QString::fromLatin1(id)); }

}  // namespace

ConfigSave::ConfigSave(ServerSession& session, WindowViews& views, QWidget* layout,
                       SettingsForm* form, WorldOptionList* world_options)
    : QObject(layout),
      session_(session),
      views_(views),
      form_(form),
      world_options_(world_options) {
  // The save is driven only through this subscription; OnClickSave is not called from anywhere
  // else in this file.
  Subscribe(LayoutControl(layout, QStringLiteral("save_button")), QStringLiteral("click"),
            [this] { OnClickSave(); });
  // The frame places the list above the confirmation card while the save's question shows.
  change_panel_ = new QScrollArea(layout);
  change_panel_->setObjectName(QStringLiteral("config_change_list"));
  change_panel_->setProperty("skinStyle", QStringLiteral("change_list"));
  change_panel_->setWidgetResizable(true);
  // The list scrolls with the wheel and, once focused (Tab or a click), with the arrow keys.
  change_panel_->setFocusPolicy(Qt::StrongFocus);
  change_text_ = new QLabel;
  change_text_->setObjectName(QStringLiteral("config_change_text"));
  change_text_->setTextFormat(Qt::PlainText);  // values are the owner's text, never markup
  change_text_->setWordWrap(true);
  change_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  change_text_->setContentsMargins(14, 10, 14, 10);
  change_panel_->setWidget(change_text_);
  change_panel_->hide();
  // Only Home and End are taken here; every other key reaches the scroll area as usual.
  change_panel_->installEventFilter(this);  // Home and End
}

bool ConfigSave::eventFilter(QObject* watched, QEvent* event) {
  if (watched == change_panel_ && event->type() == QEvent::KeyPress) {
    // The arrows and Page Up/Down scroll the list already; Home and End go to its ends.
    QScrollBar* bar = change_panel_->verticalScrollBar();
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Home || key == Qt::Key_End) {
      // Home jumps to the top and End to the bottom; returning true keeps the key from the scroll
      // area.
      bar->setValue(key == Qt::Key_Home ? bar->minimum() : bar->maximum());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// No null check is needed, because the constructor always creates change_text_.
QString ConfigSave::change_list_text() const { return change_text_->text(); }

void ConfigSave::OnClickSave() {
  // When the session is not ready, no question is shown and nothing is sent.
  if (!ReadyForServerAction(session_, views_)) return;
  Confirmation question(QString::fromLatin1(kSaveConfigTip), QString::fromLatin1(kConfigNow),
                        [this] { UpdateConfig(); });
  QWidget* changes_panel = nullptr;
  // When ChangeListText gives nothing (an unbuilt Custom form or an unreadable preset), the
  // question goes without a list.
  if (const std::optional<QString> changes = ChangeListText(form_->current_page())) {
    change_text_->setText(*changes);
    changes_panel = change_panel_;
  }
  // With a save offer, the offer's Panel receives the list (or null) and its result is used;
  // without an offer, the list itself is the panel.
  question.panel = save_offer_ ? save_offer_->Panel(changes_panel) : changes_panel;
  views_.Confirm(std::move(question));
}

std::optional<QString> ConfigSave::ChangeListText(int page) {
  // A built form lists against its shipped catalogue, otherwise against the catalogue items;
  // ChangeLines makes the same choice, so names and shown values match.
  const QList<EditItemModel> catalogue =
      form_->built() ? form_->ShippedCatalogue() : form_->catalogue_items();
  if (page >= SettingsForm::kCustomPage) {
    if (!form_->built()) return std::nullopt;
    return ChangeLines(DiffOptionLists(catalogue, *world_options_, form_->ListForSave()), {});
  }
  // Stored before the text is checked, so a confirmed save of this page sends exactly the preset
  // whose changes were listed.
  asked_preset_ = session_.PresetToSend(static_cast<SettingsMode>(page));
  asked_page_ = page;
  const QStringList& reset = asked_preset_.reset;
  const OptionSettingsText found = FindOptionSettingsText(asked_preset_.text);
  if (!found.ok) return std::nullopt;  // an unreadable preset: the confirm refuses it
  WorldOptionList preset;
  preset.ParseOptionList(found.value);
  QStringList warnings;
  const bool name_reset = reset.contains(QStringLiteral("ServerName"));
  QStringList passwords;
  // Only reset keys that are secret settings are named, by their catalogue name when found and
  // otherwise by the key itself.
  for (const QString& key : reset) {
    const EditItemModel* item = FindCatalogueItem(catalogue, key);
    if (IsSecretSetting(key)) passwords << (item ? item->name : key);
  }
  // The server name plus exactly two passwords gives one combined warning. Otherwise each warning
  // is separate: a reset of ServerName and one password gives the name line and a password line
  // naming that one password.
  if (name_reset && passwords.size() == 2) {
    warnings << Text("res_preset_resets_identity");
  } else {
    if (name_reset) warnings << Text("res_preset_resets_name");
    if (!passwords.isEmpty())
      warnings << FillStringPlaceholders(Text("res_preset_resets_passwords"),
                                         {passwords.join(QStringLiteral(", "))});
  }
  // The preset is diffed against the local option list, so the list shows what this preset's text
  // changes in the file.
  return ChangeLines(DiffOptionLists(catalogue, *world_options_, preset), warnings);
}

QString ConfigSave::ChangeLines(const QList<SettingChange>& changes,
                                const QStringList& warnings) const {
  // Warnings come first, above the title line.
  QStringList lines = warnings;
  lines << Text("res_config_changes_title");
  if (changes.isEmpty()) lines << Text("res_config_no_changes");
  const QString not_set = Text("res_config_not_set");
  const QString on = Text("res_switch_on");
  const QString off = Text("res_switch_off");
  const QList<EditItemModel> catalogue =
      form_->built() ? form_->ShippedCatalogue() : form_->catalogue_items();
  const ChangeSummary summary = SummarizeChanges(changes);
  for (const SettingChange& change : summary.listed) {
    // A password is never shown, not even as dots.
    if (IsSecretSetting(change.key)) {
      lines << QStringLiteral("%1: %2").arg(change.name, Text("res_config_secret_changed"));
      continue;
    }
    const EditItemModel* item = FindCatalogueItem(catalogue, change.key);
    // An unset value is shown as the default it replaces.
    QString old_shown = not_set;
    if (!change.added)
      old_shown = ShownFormValue(item, change.old_value, on, off);
    else if (item)
      old_shown = ShownFormValue(item, item->value, on, off);
    lines << QStringLiteral("%1: %2 \u2192 %3")
                 .arg(change.name, old_shown, ShownFormValue(item, change.new_value, on, off));
  }
  // Settings folded into defaults_added get one counted line instead of one line each.
  if (summary.defaults_added > 0)
    lines << Text("res_config_defaults_added").arg(summary.defaults_added);
  return lines.join(QLatin1Char('\n'));
}

void ConfigSave::UpdateConfig() {
  const int page = form_->current_page();
  if (page < SettingsForm::kCustomPage) {
    const auto mode = static_cast<SettingsMode>(page);
    // The very text whose changes the confirmation listed.
    const PresetWithIdentity preset =
        asked_page_ == page ? asked_preset_ : session_.PresetToSend(mode);
    // SendOffered receives the push as a step that takes its own done, so the offer can run its
    // own steps before the push.
    SendOffered(
        save_offer_,
        [this, mode, preset](ServerSession::Done done) { session_.PushPreset(mode, preset, done); },
        BusyUntilDone(views_, BusyView::kServerCall, this));
    // Cleared so that a later save without a new listing asks the session for the preset again.
    asked_page_ = -1;
    return;
  }
  // The save button is off while a row is refused; a refused value is never sent all the same.
  if (form_->FirstInvalidRow()) {
    views_.ShowToastText(QString::fromLatin1(kConfigInvalid));
    return;
  }
  const WorldOptionList after = form_->ListForSave();
  // Created outside the step, so the busy state lasts until the wrapped outcome below has stored
  // the list.
  auto done = BusyUntilDone(views_, BusyView::kServerCall, this);
  SendOffered(
      save_offer_,
      [this, after](ServerSession::Done sent) {
        session_.PushCustom(form_->catalogue_items(), after, sent);
      },
      BindWeak(this, [this, after, done](const ActionOutcome& outcome) mutable {
        // The local file keeps the owner's values once they went out (or may have):
        // the form is saved. A save refused before sending leaves the form unsaved.
        if (!outcome.nothing_sent()) {
          *world_options_ = after;
          form_->MarkSaved();
        }
        done(outcome);
      }));
}

}  // namespace quillet
