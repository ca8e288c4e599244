/*
 * Rethrows the exception in flight to log its what() text, or a generic line for any other type.
 */
#include "base/logging_application.h"

namespace quillet {

void LogEscapingException() {
  try {
    throw;
  } catch (const std::exception& e) {
    qCritical().noquote() << "Main Thread caught exception: " + QString::fromLocal8Bit(e.what());
  } catch (...) {
    qCritical().noquote() << "Main Thread caught unknown exception.";
  }
}

}  // namespace quillet
