#include "platform/serial_store.h"

#include <qt6keychain/keychain.h>

namespace quillet {
namespace {

// The store's names for our entry: the service is the desktop id of the program. Windows'
// Credential Manager keeps only the key, as the entry's target name, for every program that
// stores through this library: there the key carries the service, so that no other program's
// "serial" is taken for ours or overwritten by it.
constexpr char kService[] = "io.github.quillet.Quillet";
#ifdef Q_OS_WIN
constexpr char kKey[] = "io.github.quillet.Quillet/serial";
#else
constexpr char kKey[] = "serial";
#endif

SerialStore::Answer AnswerOf(const QKeychain::Job& job) {
  SerialStore::Answer answer;
  switch (job.error()) {
    case QKeychain::NoError:
      answer.result = SerialStore::Result::kDone;
      break;
    case QKeychain::EntryNotFound:
      answer.result = SerialStore::Result::kNotFound;
      break;
    default:
      answer.result = SerialStore::Result::kUnavailable;
      answer.error = job.errorString();
      if (answer.error.isEmpty()) answer.error = QStringLiteral("no secret store answered");
      break;
  }
  return answer;
}

// Starts `job` (owned by itself) and hands its answer to `done` on `context`'s thread.
template <typename JobType, typename Finish>
void Run(JobType* job, QObject* context, Finish finish) {
  job->setAutoDelete(true);
  // A store that cannot keep the serial safely must not fall back to a plain file.
  job->setInsecureFallback(false);
  job->setKey(QLatin1String(kKey));
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [job, finish](QKeychain::Job*) { finish(*job); });
  job->start();
}

}  // namespace

void SerialStore::Remember(const QString& serial, QObject* context, Callback done) {
  auto* job = new QKeychain::WritePasswordJob(QLatin1String(kService));
  job->setTextData(serial);
  Run(job, context,
      [done](const QKeychain::WritePasswordJob& finished) { done(AnswerOf(finished)); });
}

void SerialStore::Recall(QObject* context, Callback done) {
  auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kService));
  Run(job, context, [done](const QKeychain::ReadPasswordJob& finished) {
    Answer answer = AnswerOf(finished);
    if (answer.result == Result::kDone) answer.serial = finished.textData();
    if (answer.result == Result::kDone && answer.serial.isEmpty())
      answer.result = Result::kNotFound;
    done(answer);
  });
}

void SerialStore::Forget(QObject* context, Callback done) {
  // Some stores report the removal of an entry that is not there as done: look first.
  Recall(context, [context, done](const Answer& found) {
    if (found.result != Result::kDone) return done(Answer{found.result, QString(), found.error});
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kService));
    Run(job, context,
        [done](const QKeychain::DeletePasswordJob& finished) { done(AnswerOf(finished)); });
  });
}

void SerialStore::IsAvailable(QObject* context,
                              std::function<void(bool available, QString why)> done) {
  Recall(context, [done](const Answer& answer) { done(answer.store_available(), answer.error); });
}

}  // namespace quillet
