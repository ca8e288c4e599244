// Text ids on controls: a text-bearing control keeps its text id in a property and shows the id's
// text in the current language; a language switch shows every control's text again. An id without
// an entry shows itself. UI thread.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

// Shows `id`'s text on a label, button, option or line edit (its placeholder for an empty edit
// field's hint: use SetPlaceholderTextId) and remembers the id.
void SetTextId(QWidget* control, const QString& id);
void SetPlaceholderTextId(QWidget* control, const QString& id);
// Shows a text as it is (a server's message); the control forgets its id.
void SetLiteralText(QWidget* control, const QString& text);
QString TextIdOf(const QWidget* control);

// Takes every text that looks like an id ("res_...") under `root` as the control's id.
void AdoptTextIds(QWidget* root);
// Looks up every control's id under `root` again (after a language switch).
void ResolveTextIds(QWidget* root);

}  // namespace quillet
