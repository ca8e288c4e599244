// Builds the window's controls from a Qt Designer form stored in the skin archive. The loader is
// the control factory: the skin's own control classes are made here by class name, the rest by
// Qt. After loading, every text that is a text id ("res_...") is kept as the control's id and shown
// in the current language; pictures named by a control's "skinImage" property are drawn from the
// skin. The children of named containers can be left out of the first build and built later into
// the same containers (the pages and overlays a window does not show at start), so that the
// window can be shown before they exist. UI thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUiLoader>

class QWidget;

namespace quillet {

class SkinFormLoader : public QUiLoader {
  Q_OBJECT
 public:
  explicit SkinFormLoader(QObject* parent = nullptr);
  QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                        const QString& name = QString()) override;
};

// The children of containers of a form, cut out of it when it was loaded, each kept as a form of
// its own until Build() makes them in their containers.
class DeferredFormParts {
 public:
  bool empty() const { return parts_.isEmpty(); }
  // The containers whose children are still to be built.
  QStringList containers() const;
  // Builds every part into its container under `host` (found by name), with text ids and skin
  // pictures as in LoadSkinForm, and forgets the parts. Returns false (and logs) if a part could
  // not be built; the others are built all the same.
  bool Build(QWidget* host);

 private:
  friend bool LoadSkinForm(const QString&, QWidget*, QString*, const QStringList&,
                           DeferredFormParts*);
  struct Part {
    QString container;
    QByteArray form;
  };
  QList<Part> parts_;
};

// Loads the skin entry `form_name` as the children of `host` (the form's root widget's children
// are moved into `host`, which takes the root's size and title). Returns false when the entry is
// missing or not a form. With `deferred` given, the children of the containers named in
// `deferred_containers` (widgets whose children are placed by their geometry) are not built:
// the containers are made empty and their children kept in `*deferred`.
bool LoadSkinForm(const QString& form_name, QWidget* host, QString* error = nullptr,
                  const QStringList& deferred_containers = {},
                  DeferredFormParts* deferred = nullptr);

}  // namespace quillet
