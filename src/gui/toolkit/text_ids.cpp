/*
 * Keeps a control's text id in a dynamic property and shows the id's text in the current language;
 * placeholder ids go in a second property. AdoptTextIds turns loaded "res_" texts into ids.
 * ResolveTextIds later reads every stored id again, so a language switch needs only the
 * properties.
 */
#include "gui/toolkit/text_ids.h"

#include "skin/language_table.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace quillet {
namespace {

constexpr char kTextIdProperty[] = "textId";
constexpr char kPlaceholderIdProperty[] = "placeholderId";

bool LooksLikeId(const QString& text) { return text.startsWith(QLatin1String("res_")); }

// A line edit gives an empty text here, so AdoptTextIds never takes an edit's text as an id, only
// its placeholder.
QString TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

void ShowText(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(text);
}

}  // namespace

void SetTextId(QWidget* control, const QString& id) {
  // A null control is ignored and nothing is stored.
  if (!control) return;
  control->setProperty(kTextIdProperty, id);
  ShowText(control, LanguageText(id));
}

void SetPlaceholderTextId(QWidget* control, const QString& id) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit) return;
  edit->setProperty(kPlaceholderIdProperty, id);
  edit->setPlaceholderText(LanguageText(id));
}

void SetLiteralText(QWidget* control, const QString& text) {
  if (!control) return;
  // Clearing the id keeps ResolveTextIds from putting a language text back over this literal text
  // after a language switch.
  control->setProperty(kTextIdProperty, QVariant());
  ShowText(control, text);
}

QString TextIdOf(const QWidget* control) {
  return control ? control->property(kTextIdProperty).toString() : QString();
}

void AdoptTextIds(QWidget* root) {
  for (QWidget* control : root->findChildren<QWidget*>()) {
    if (const QString text = TextOf(control); LooksLikeId(text)) SetTextId(control, text);
    if (auto* edit = qobject_cast<QLineEdit*>(control);
        edit && LooksLikeId(edit->placeholderText()))
      SetPlaceholderTextId(edit, edit->placeholderText());
  }
}

void ResolveTextIds(QWidget* root) {
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const QString id = TextIdOf(control);
    if (!id.isEmpty()) ShowText(control, LanguageText(id));
    const QString placeholder = control->property(kPlaceholderIdProperty).toString();
    // SetPlaceholderTextId sets this property only after checking for a QLineEdit, which is what
    // the static cast relies on.
    if (!placeholder.isEmpty())
      static_cast<QLineEdit*>(control)->setPlaceholderText(LanguageText(placeholder));
  }
}

}  // namespace quillet
