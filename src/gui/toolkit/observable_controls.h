// Event subscription on controls: each control has one wrapper that keeps one handler per event
// name ("click", "selectchanged", "textchanged", "itemselect"); binding a handler replaces the
// earlier one. An option of a radio group reports "selectchanged" when it is chosen; a switch
// (a check box) when it is turned on and when it is turned off. The wrapper lives as long as its
// control. UI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quillet {

class ObservableControl : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;

  // The control's wrapper, made on first request.
  static ObservableControl* Of(QWidget* control);

  void Bind(const QString& event, Handler handler);
  void Unbind(const QString& event);
  // Runs the handler bound to `event`, if any.
  void Fire(const QString& event);

 private:
  explicit ObservableControl(QWidget* control);
  QHash<QString, Handler> handlers_;
};

// Shorthand: ObservableControl::Of(control)->Bind(event, handler), ignoring a missing control.
void Subscribe(QWidget* control, const QString& event, ObservableControl::Handler handler);

}  // namespace quillet
