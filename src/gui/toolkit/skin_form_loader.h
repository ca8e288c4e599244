// Builds the window's controls from a Qt Designer form stored in the skin archive. The loader is
// the control factory: the skin's own control classes are made here by class name, the rest by
// Qt. After loading, every text that is a text id ("res_...") is kept as the control's id and shown
// in the current language; pictures named by a control's "skinImage" property are drawn from the
// skin. UI thread.
#pragma once

#include <QString>
#include <QUiLoader>

namespace quillet {

class SkinFormLoader : public QUiLoader {
  Q_OBJECT
 public:
  explicit SkinFormLoader(QObject* parent = nullptr);
  QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                        const QString& name = QString()) override;
};

// Loads the skin entry `form_name` as the children of `host` (the form's root widget's children
// are moved into `host`, which takes the root's size and title). Returns false when the entry is
// missing or not a form.
bool LoadSkinForm(const QString& form_name, QWidget* host, QString* error = nullptr);

}  // namespace quillet
