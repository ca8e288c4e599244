#include "settings/range_check.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace quillet {
namespace {

// A decimal number: optional sign, digits with an optional fraction (or a bare fraction), and an
// optional exponent.
const QString kNumberPattern = QStringLiteral(R"([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)");

}  // namespace

bool ParseStrictNumber(const QString& text, double* value) {
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(kNumberPattern));
  if (!whole.match(text).hasMatch()) return false;
  bool ok = false;
  const double parsed = text.toLatin1().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

double ParseLenientNumber(const QString& text) {
  static const QRegularExpression leading(QStringLiteral(R"(^\s*()") + kNumberPattern +
                                          QStringLiteral(")"));
  const QRegularExpressionMatch match = leading.match(text);
  if (!match.hasMatch()) return 0;
  // An overflowing exponent reads as infinity, as the C runtime's conversion gives.
  const double parsed = match.captured(1).toLatin1().toDouble();
  return parsed;
}

bool IsWithinAllowedRange(const QString& allowed_range, const QString& text) {
  if (allowed_range.isEmpty()) return true;
  const QStringList bounds = allowed_range.split(QLatin1Char('-'));
  const double lower = ParseLenientNumber(bounds.value(0));
  const double upper = ParseLenientNumber(bounds.value(1));
  double value = 0;
  if (!ParseStrictNumber(text, &value)) return false;
  return lower <= value && value <= upper;
}

}  // namespace quillet
