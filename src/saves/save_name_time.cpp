// Dates and times in server save names: three written forms, checked strictly.
#include "saves/save_name_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace quillet {
namespace {

// Each form stands alone: no digit directly before or after it, so a longer run of digits never
// yields a time. Captures: year, month, day, hour, minute, second.
const QList<QRegularExpression>& TimeForms() {
  static const QList<QRegularExpression> forms = {
      // "2024-05-01 12:30:00" (also with "T" or "_" between date and time)
      QRegularExpression(
          QStringLiteral(R"((?<!\d)(\d{4})-(\d{2})-(\d{2})[ T_](\d{2}):(\d{2}):(\d{2})(?!\d))")),
      // "2024_05_01_12_30_00"
      QRegularExpression(
          QStringLiteral(R"((?<!\d)(\d{4})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d{2})(?!\d))")),
      // "20240501123000"
      QRegularExpression(
          QStringLiteral(R"((?<!\d)(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(?!\d))")),
  };
  return forms;
}

}  // namespace

std::optional<QDateTime> SaveTimeFromName(const QString& name) {
  for (const QRegularExpression& form : TimeForms()) {
    QRegularExpressionMatchIterator matches = form.globalMatch(name);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      const int year = match.captured(1).toInt();
      if (year < 2000 || year > 2099) continue;
      const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
      const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                       match.captured(6).toInt());
      if (!date.isValid() || !time.isValid()) continue;
      // The supplier's clock as written; kept as UTC so that no daylight-saving shift applies.
      return QDateTime(date, time, QTimeZone::utc());
    }
  }
  return std::nullopt;
}

int NewestSaveIndex(const QList<QString>& names) {
  int newest = -1;
  QDateTime newest_time;
  for (int i = 0; i < names.size(); ++i) {
    const std::optional<QDateTime> time = SaveTimeFromName(names[i]);
    if (!time) continue;
    if (newest < 0 || *time > newest_time) {
      newest = i;
      newest_time = *time;
    }
  }
  return newest;
}

}  // namespace quillet
