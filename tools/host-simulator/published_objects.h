// The host's side of its two objects, for the host simulator: creates the shared-memory record and
// the update event under the names the host gives them (host_link_names.h), writes the record and
// signals the event. Made with the user's own ownership, as the host's are, so that the tool takes
// them. On Linux the objects stay until Remove() (or the system restarts); on Windows they live as
// long as a process holds them open, so they go when this object does. Main thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace hostsim {

class PublishedObjects {
 public:
  PublishedObjects(const QString& mapping_name, const QString& event_name);
  ~PublishedObjects();
  PublishedObjects(const PublishedObjects&) = delete;
  PublishedObjects& operator=(const PublishedObjects&) = delete;

  // Writes `text` and a NUL at the start of the record, making it first when missing.
  bool WriteText(const QByteArray& text);
  // Makes the update event when missing; signals it when `signal` is set.
  bool MakeEvent(bool signal);
  // Removes both objects (Linux); closes them (Windows).
  void Remove();

 private:
  struct State;  // each system's own
  const QString mapping_name_;
  const QString event_name_;
  std::unique_ptr<State> state_;
};

// Reports a failed step with the system's error text on standard error; always false.
bool Fail(const char* what);

}  // namespace hostsim
