#include "gui/toolkit/observable_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

namespace quillet {
namespace {

// An option of a radio group (by its kind, its own exclusivity or an exclusive button group).
bool IsRadioOption(const QAbstractButton* button) {
  return qobject_cast<const QRadioButton*>(button) || button->autoExclusive() ||
         (button->group() && button->group()->exclusive());
}

}  // namespace

ObservableControl* ObservableControl::Of(QWidget* control) {
  if (auto* existing =
          control->findChild<ObservableControl*>(QString(), Qt::FindDirectChildrenOnly))
    return existing;
  return new ObservableControl(control);
}

ObservableControl::ObservableControl(QWidget* control) : QObject(control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    connect(button, &QAbstractButton::clicked, this, [this] { Fire(QStringLiteral("click")); });
    // A radio option of a group reports only being chosen; a switch reports both ways.
    connect(button, &QAbstractButton::toggled, this, [this, button](bool checked) {
      if (checked || !IsRadioOption(button)) Fire(QStringLiteral("selectchanged"));
    });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textChanged, this, [this] { Fire(QStringLiteral("textchanged")); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this] { Fire(QStringLiteral("itemselect")); });
  }
}

void ObservableControl::Bind(const QString& event, Handler handler) {
  handlers_.insert(event, std::move(handler));
}

void ObservableControl::Unbind(const QString& event) { handlers_.remove(event); }

void ObservableControl::Fire(const QString& event) {
  const auto it = handlers_.constFind(event);
  if (it == handlers_.constEnd() || !*it) return;
  const Handler handler = *it;  // a handler may rebind its own event
  handler();
}

void Subscribe(QWidget* control, const QString& event, ObservableControl::Handler handler) {
  if (control) ObservableControl::Of(control)->Bind(event, std::move(handler));
}

}  // namespace quillet
