// An application class whose event delivery logs and swallows exceptions that escape a handler,
// so that one faulty handler never ends the program. UI thread.
#pragma once

#include <QDebug>
#include <QEvent>

#include <exception>

namespace quillet {

// Logs "Main Thread caught exception: ..." for the exception in flight. Call from a catch block.
void LogEscapingException();

template <typename Base>
class LoggingApplication : public Base {
 public:
  using Base::Base;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Base::notify(receiver, event);
    } catch (...) {
      LogEscapingException();
      return false;
    }
  }
};

}  // namespace quillet
