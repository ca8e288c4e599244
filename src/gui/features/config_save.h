// The configuration save behind "save_button": the restart cool-down, the confirmation with the
// list of what will change against the local settings file above the question (values as the
// form shows them, passwords only as "changed"; for a preset, also which of the server's name and
// passwords it resets), then the chosen preset's bytes with the server's name, description and
// passwords kept from the local settings file or, for Custom, the settings text after every row
// was written into the window's option list and the local settings file; the busy strip during
// the call and the result as a toast.
// An unreadable preset, a text quillet-cli would not send (CheckSendableSettingsText), a refused
// value or a Custom save the local settings file cannot keep is never sent. UI thread.
#pragma once

#include "settings/settings_diff.h"

#include "settings/preset_identity.h"

#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QWidget;
class QScrollArea;

namespace quillet {

class GameSaveOffer;
class ServerSession;
class SettingsForm;
class WindowViews;
class WorldOptionList;

class ConfigSave : public QObject {
  Q_OBJECT
 public:
  // Binds "save_button" of `layout`; `form` and `world_options` outlive the save.
  ConfigSave(ServerSession& session, WindowViews& views, QWidget* layout, SettingsForm* form,
             WorldOptionList* world_options);

  // The click of "save_button".
  void OnClickSave();
  // The confirmed save of the mode that "config_tab" shows.
  void UpdateConfig();

  // With a working game link, the confirmation offers to save the world first (and says who is
  // online); confirmed with it, the push is sent only after the world was saved.
  void SetGameSaveOffer(GameSaveOffer* offer) { save_offer_ = offer; }

  // The change list shown with the last confirmation, for tests and the screenshot script.
  QString change_list_text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a save of `page` would change, with the preset's warnings first; none when the form
  // was never built (Custom) or the preset cannot be read. For a preset, the text listed is kept
  // as the one the confirmed save sends.
  std::optional<QString> ChangeListText(int page);
  QString ChangeLines(const QList<SettingChange>& changes, const QStringList& warnings) const;

  ServerSession& session_;
  WindowViews& views_;
  SettingsForm* form_;
  WorldOptionList* world_options_;
  // The preset the last confirmation listed, and its page (-1: none).
  PresetWithIdentity asked_preset_;
  int asked_page_ = -1;
  QScrollArea* change_panel_ = nullptr;
  QLabel* change_text_ = nullptr;
  GameSaveOffer* save_offer_ = nullptr;
};

}  // namespace quillet
