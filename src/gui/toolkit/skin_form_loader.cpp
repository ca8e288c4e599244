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

#include <algorithm>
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

// The index just past the "</widget>" that closes the widget element whose start tag ends at
// `from`, or -1.
qsizetype WidgetEnd(const QString& text, qsizetype from) {
  static const QLatin1String open("<widget "), close("</widget>");
  int depth = 1;
  qsizetype at = from;
  while (depth > 0) {
    const qsizetype next_open = text.indexOf(open, at);
    const qsizetype next_close = text.indexOf(close, at);
    if (next_close < 0) return -1;
    if (next_open >= 0 && next_open < next_close) {
      ++depth;
      at = next_open + open.size();
    } else {
      --depth;
      at = next_close + close.size();
    }
  }
  return at;
}

// Cuts the child widgets of the named containers out of `form`. Each cut-out part becomes a form
// of its own: the original's text around its root widget, with a plain root holding the
// children. Returns the remaining form, or an empty one when nothing could be cut (a container
// missing, its children in a layout).
QByteArray CutOutParts(const QByteArray& form, const QStringList& containers,
                       QList<std::pair<QString, QByteArray>>* parts) {
  const QString text = QString::fromUtf8(form);
  static const QLatin1String open("<widget ");
  const qsizetype root_begin = text.indexOf(open);
  if (root_begin < 0) return QByteArray();
  const qsizetype root_end = WidgetEnd(text, text.indexOf(QLatin1Char('>'), root_begin) + 1);
  if (root_end < 0) return QByteArray();
  struct Cut {
    QString container;
    qsizetype begin, end;
  };
  QList<Cut> cuts;
  for (const QString& name : containers) {
    const qsizetype tag = text.indexOf(QStringLiteral(" name=\"%1\">").arg(name));
    const qsizetype tag_begin = tag < 0 ? -1 : text.lastIndexOf(QLatin1Char('<'), tag);
    if (tag_begin < 0 || !QStringView(text).mid(tag_begin).startsWith(open)) return QByteArray();
    const qsizetype content = text.indexOf(QLatin1Char('>'), tag) + 1;
    const qsizetype end = WidgetEnd(text, content);
    if (end < 0) return QByteArray();
    const qsizetype close = end - static_cast<qsizetype>(qstrlen("</widget>"));
    const qsizetype first_child = text.indexOf(open, content);
    if (first_child < 0 || first_child > close) continue;  // nothing to leave for later
    const qsizetype layout = text.indexOf(QLatin1String("<layout"), content);
    if (layout >= 0 && layout < close) return QByteArray();  // children a layout places
    const qsizetype last_child_end = text.lastIndexOf(QLatin1String("</widget>"), close - 1);
    cuts.append({name, first_child, last_child_end + static_cast<qsizetype>(qstrlen("</widget>"))});
  }
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
  for (qsizetype i = 1; i < cuts.size(); ++i)
    if (cuts[i].begin < cuts[i - 1].end) return QByteArray();  // one container inside another
  const QString head = text.left(root_begin);
  const QString tail = text.mid(root_end);
  QString rest;
  qsizetype at = 0;
  for (const Cut& cut : cuts) {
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
  const QByteArray form = ReadSkinFile(form_name);
  if (form.isEmpty()) {
    if (error) *error = QStringLiteral("the skin has no entry ") + form_name;
    return false;
  }
  // The form built now: the whole of it, or what is left once the deferred parts are cut out.
  QByteArray now = form;
  QList<std::pair<QString, QByteArray>> parts;
  if (deferred && !deferred_containers.isEmpty()) {
    const QByteArray rest = CutOutParts(form, deferred_containers, &parts);
    if (rest.isEmpty()) {
      qWarning() << "The skin form's parts cannot be built later; building all of it now";
      parts.clear();
    } else {
      now = rest;
    }
  }
  QSize size;
  QString title;
  if (!BuildInto(now, host, error, &size, &title)) return false;
  for (auto& [container, part] : parts) deferred->parts_.append({container, part});
  host->resize(size);
  if (!title.isEmpty()) host->setWindowTitle(title);
  return true;
}

}  // namespace quillet
