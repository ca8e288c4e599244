#include "gui/toolkit/skin_form_loader.h"

#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/skin_images.h"
#include "gui/toolkit/text_ids.h"
#include "skin/skin_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <optional>

namespace quillet {

namespace {

// The skin's forms use Qt's own widgets and the classes below only, so no Designer plugin is
// wanted; QUiLoader loads every one it finds under the library paths as it is constructed (the
// Quick widget's would bring in Qt Quick and QML at each start). The paths are empty meanwhile.
class NoDesignerPlugins {
 public:
  NoDesignerPlugins() : paths_(QCoreApplication::libraryPaths()) {
    QCoreApplication::setLibraryPaths({});
  }
  ~NoDesignerPlugins() { QCoreApplication::setLibraryPaths(paths_); }
  NoDesignerPlugins(const NoDesignerPlugins&) = delete;
  NoDesignerPlugins& operator=(const NoDesignerPlugins&) = delete;

 private:
  QStringList paths_;
};

}  // namespace

SkinFormLoader::SkinFormLoader(QObject* parent) : QUiLoader(parent) {}

QWidget* SkinFormLoader::createWidget(const QString& class_name, QWidget* parent,
                                      const QString& name) {
  QWidget* widget = nullptr;
  if (class_name == QLatin1String("GradientRow"))
    widget = new GradientRow(parent);
  else if (class_name == QLatin1String("SpinnerRing"))
    widget = new SpinnerRing(parent);
  else
    return QUiLoader::createWidget(class_name, parent, name);
  widget->setObjectName(name);
  return widget;
}

bool LoadSkinForm(const QString& form_name, QWidget* host, QString* error) {
  QByteArray form = ReadSkinFile(form_name);
  if (form.isEmpty()) {
    if (error) *error = QStringLiteral("the skin has no entry ") + form_name;
    return false;
  }
  QBuffer buffer(&form);
  buffer.open(QIODevice::ReadOnly);
  std::optional<NoDesignerPlugins> no_plugins(std::in_place);
  SkinFormLoader loader;
  no_plugins.reset();
  QWidget* root = loader.load(&buffer, nullptr);
  if (!root) {
    if (error) *error = loader.errorString();
    return false;
  }
  host->resize(root->size());
  if (!root->windowTitle().isEmpty()) host->setWindowTitle(root->windowTitle());
  const QList<QWidget*> children = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    const bool visible = !child->isHidden();
    const QRect geometry = child->geometry();
    child->setParent(host);
    child->setGeometry(geometry);
    child->setVisible(visible);
  }
  delete root;
  AdoptTextIds(host);
  ApplySkinImages(host);
  return true;
}

}  // namespace quillet
