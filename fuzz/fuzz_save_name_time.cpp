// The rollback list's save names as the supplier sends them: the time read from a name, and the
// newest among several names.
#include "fuzz_support.h"
#include "saves/save_name_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QString text = QString::fromUtf8(quillet::fuzz::Bytes(data, size));
  if (const auto time = quillet::SaveTimeFromName(text)) {
    Require(time->isValid(), "a time read is a valid time");
    Require(time->date().year() >= 2000 && time->date().year() <= 2099,
            "a time read lies in 2000 to 2099");
  }
  // Lines are the names of one list.
  const QList<QString> names = text.split(QLatin1Char('\n'));
  const int newest = quillet::NewestSaveIndex(names);
  Require(newest >= -1 && newest < names.size(), "the newest is one of the names or none");
  if (newest >= 0) {
    const auto newest_time = quillet::SaveTimeFromName(names[newest]);
    Require(newest_time.has_value(), "the newest name carries a time");
    for (const QString& name : names) {
      const auto time = quillet::SaveTimeFromName(name);
      Require(!time || *time <= *newest_time, "no name is newer than the newest");
    }
  }
  return 0;
}
