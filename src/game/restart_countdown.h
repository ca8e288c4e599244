// What a warned restart tells the players and when: the marks of the countdown (10, 5, 3, 2 and
// 1 minutes, 30 and 10 seconds before; only those within the countdown, and its start), the
// announcement in the owner's words or a default text, and the durations the owner writes
// ("10m", "90s", "1h", "600"). Pure functions; any thread.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

inline constexpr char kRestartCancelledAnnouncement[] = "Restart cancelled.";

// The seconds left at which an announcement goes out, largest first: `countdown_seconds` itself,
// then every mark below it. Empty for 0.
QList<int> CountdownMarks(int countdown_seconds);
// "10 minutes", "1 minute", "30 seconds", "1 minute 30 seconds".
QString TimeLeftText(int seconds);
// The announcement `seconds_left` before the restart: the owner's words followed by the time
// left, or the default text.
QString CountdownAnnouncement(const QString& owner_words, int seconds_left);
// "10m", "90s", "2h", or plain seconds; false unless 1 second to 24 hours.
bool ParseDuration(const QString& text, int* seconds);

}  // namespace quillet
