// The base of the tool's window: product identity and the user agent every request carries, the
// skin layout, the language and its switch at run time, the screen's DPI (capped at 200 percent),
// the drag area and closing the program with the window (also on Alt+F4, which a frameless window
// handles itself), its rounded corners, and the link to the host application whose language the
// window follows.
// UI thread.
#pragma once

#include "base/task_helper.h"
#include "gui/toolkit/skin_form_loader.h"
#include "platform/host_link/share_map_manager.h"
#include "platform/system_info.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillet {

class ShadowWindow;

class OstWindowBase : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool link_to_host = true;                     // tests run without a host, or with their own
    std::optional<ShareMapManger::Options> host;  // the configured host when empty
  };

  explicit OstWindowBase(const Options& options, QWidget* parent = nullptr);
  ~OstWindowBase() override;

  // Builds the layout and runs InitWindow once. The parts named by PartsBuiltAfterFirstPaint are
  // built, and InitAfterFirstPaint runs, right after the window's first paint.
  bool Create();
  // Builds the parts left for after the first paint now and runs InitAfterFirstPaint, unless that
  // has happened already (for a flow that needs them before the first paint, and for a window
  // that is never shown).
  void CompleteBuild();
  bool build_complete() const { return build_complete_; }

  // Switches every text of the window to `language` ("en" when its table is missing).
  virtual void UpdateLanguage(const QString& language);

  const QString& language() const { return language_; }
  double dpi() const { return dpi_; }
  int font_charset() const { return font_charset_; }
  QString shadow_picture() const;
  ShareMapManger* host_link() const { return host_link_.get(); }
  TaskHelperInterface* task_helper() const { return task_helper_; }

  // The control of the layout with this name, or null.
  template <typename Control = QWidget>
  Control* FindControl(const QString& name) const {
    return findChild<Control*>(name);
  }

 signals:
  // Once, right after the window's first paint has reached the screen, before the parts left for
  // later are built: the time for what the user does not need to see the window at once.
  void firstPainted();

 protected:
  virtual QString SkinFile() const = 0;
  // Runs once after the layout exists; derived windows call the base's first part from theirs.
  virtual void InitWindow();
  // Containers of the layout (pages and overlays that are not shown at start, their children
  // placed by geometry) whose children are built only after the first paint, so that the window
  // shows sooner. The containers themselves exist from the start, empty. None by default.
  virtual QStringList PartsBuiltAfterFirstPaint() const { return {}; }
  // Runs once, after the window's first paint (or from CompleteBuild), when the parts above exist.
  virtual void InitAfterFirstPaint() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void UpdateDpi();
  void AfterFirstPaint();

  Options options_;
  QString language_;
  double dpi_ = 96.0;
  int font_charset_ = 1;
  // Whether the desktop blends windows with what lies beneath (a compositing manager runs). Then
  // the corners outside the rounded frame are transparent, and a shadow surrounds the window;
  // otherwise the window is cut to its rounded shape.
  bool desktop_blends_ = false;
  bool painted_ = false;
  bool build_complete_ = false;
  DeferredFormParts deferred_parts_;
  TaskHelperInterface* task_helper_;
  std::unique_ptr<ShareMapManger> host_link_;
  QPointer<ShadowWindow> shadow_;
};

}  // namespace quillet
