#include "gui/toolkit/skin_form_loader.h"

#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/skin_images.h"
#include "gui/toolkit/start_profile.h"
#include "gui/toolkit/text_ids.h"
#include "skin/skin_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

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

// Builds `form` (a whole form) and moves its root widget's children into `host`, keeping their
// geometry and visibility; returns the root's size and title through the pointers.
bool BuildInto(const QByteArray& form, QWidget* host, QString* error, QSize* size = nullptr,
               QString* title = nullptr) {
  QByteArray bytes = form;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  std::optional<NoDesignerPlugins> no_plugins(std::in_place);
  SkinFormLoader loader;
  no_plugins.reset();
  StartMark("  form loader");
  QWidget* root = loader.load(&buffer, nullptr);
  StartMark("  form widgets");
  if (!root) {
    if (error) *error = loader.errorString();
    return false;
  }
  if (size) *size = root->size();
  if (title) *title = root->windowTitle();
  const QList<QWidget*> children = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    const bool visible = !child->isHidden();
    const QRect geometry = child->geometry();
    child->setParent(host);
    child->setGeometry(geometry);
    child->setVisible(visible);
  }
  delete root;
  StartMark("  form moved");
  AdoptTextIds(host);
  StartMark("  form text ids");
  ApplySkinImages(host);
  return true;
}

// Cuts the child widgets of the named containers out of `form`. Each cut-out part becomes a form
// of its own: the original's text around its root widget, with a plain root holding the
// children. Returns the remaining form; empty when `form` is not well-formed or a container's
// children are not placed by geometry (in a layout), and then nothing is cut.
QByteArray CutOutParts(const QByteArray& form, const QStringList& containers,
                       QList<std::pair<QString, QByteArray>>* parts) {
  const QString text = QString::fromUtf8(form);
  QXmlStreamReader reader(text);
  struct Cut {
    QString container;
    qint64 begin = -1;  // of the first child widget
    qint64 end = -1;    // after the last child widget
  };
  QList<Cut> cuts;
  qint64 root_begin = -1, root_end = -1;
  // The open elements: their names, and for each open widget the cut it heads (or -1).
  QStringList open;
  QList<int> heads;
  int cuts_open = 0;
  while (!reader.atEnd()) {
    const qint64 token_begin = reader.characterOffset();
    reader.readNext();
    const bool widget = reader.name() == QLatin1String("widget");
    if (reader.isStartElement()) {
      const int parent_cut =
          !open.isEmpty() && open.last() == QLatin1String("widget") ? heads.last() : -1;
      int head = -1;
      if (widget) {
        if (root_begin < 0) root_begin = token_begin;
        if (parent_cut >= 0 && cuts[parent_cut].begin < 0) cuts[parent_cut].begin = token_begin;
        const QString name = reader.attributes().value(QLatin1String("name")).toString();
        if (cuts_open == 0 && containers.contains(name)) {
          cuts.append({name, -1, -1});
          head = static_cast<int>(cuts.size() - 1);
          ++cuts_open;
        }
      } else if (reader.name() == QLatin1String("layout") && parent_cut >= 0) {
        return QByteArray();  // children in a layout: they cannot be moved one by one
      }
      open << reader.name().toString();
      heads << head;
    } else if (reader.isEndElement() && !open.isEmpty()) {
      open.removeLast();
      const int head = heads.takeLast();
      if (head >= 0) --cuts_open;
      if (widget) {
        if (open.lastIndexOf(QLatin1String("widget")) < 0) root_end = reader.characterOffset();
        if (!open.isEmpty() && open.last() == QLatin1String("widget") && heads.last() >= 0)
          cuts[heads.last()].end = reader.characterOffset();
      }
    }
  }
  if (reader.hasError() || root_begin < 0 || root_end < 0) return QByteArray();
  const QString head = text.left(root_begin);
  const QString tail = text.mid(root_end);
  QString rest;
  qint64 at = 0;
  for (const Cut& cut : cuts) {
    if (cut.begin < 0) continue;  // an empty container
    parts->append({cut.container,
                   (head + QStringLiteral("<widget class=\"QWidget\" name=\"deferred_part\">") +
                    text.mid(cut.begin, cut.end - cut.begin) + QStringLiteral("</widget>") + tail)
                       .toUtf8()});
    rest += text.mid(at, cut.begin - at);
    at = cut.end;
  }
  rest += text.mid(at);
  return rest.toUtf8();
}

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

QStringList DeferredFormParts::containers() const {
  QStringList names;
  for (const Part& part : parts_) names << part.container;
  return names;
}

bool DeferredFormParts::Build(QWidget* host) {
  bool all = true;
  const QList<Part> parts = std::exchange(parts_, {});
  for (const Part& part : parts) {
    QWidget* container = host->findChild<QWidget*>(part.container);
    QString error;
    if (!container || !BuildInto(part.form, container, &error)) {
      qCritical().noquote() << "The skin part" << part.container << "could not be built:" << error;
      all = false;
    }
  }
  return all;
}

bool LoadSkinForm(const QString& form_name, QWidget* host, QString* error,
                  const QStringList& deferred_containers, DeferredFormParts* deferred) {
  QByteArray form = ReadSkinFile(form_name);
  if (form.isEmpty()) {
    if (error) *error = QStringLiteral("the skin has no entry ") + form_name;
    return false;
  }
  if (deferred && !deferred_containers.isEmpty()) {
    QList<std::pair<QString, QByteArray>> parts;
    const QByteArray rest = CutOutParts(form, deferred_containers, &parts);
    if (!rest.isEmpty()) {
      form = rest;
      for (auto& [container, part] : parts) deferred->parts_.append({container, part});
    }
  }
  QSize size;
  QString title;
  if (!BuildInto(form, host, error, &size, &title)) return false;
  host->resize(size);
  if (!title.isEmpty()) host->setWindowTitle(title);
  return true;
}

}  // namespace quillet
