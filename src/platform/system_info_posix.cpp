// Linux: the kernel's name and release for the operating-system string, the monotonic clock for
// the tick count.
#include "platform/system_info.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <time.h>

namespace quillet {

QByteArray SystemInfo::OperatingSystemString() {
  static const QByteArray text = [] {
    // Major, minor and patch numbers of the kernel release ("6.1.0-18-amd64" gives "6.1.0").
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(\\.\\d+)?(\\.\\d+)?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    const QString version = match.hasMatch() ? match.captured(0) : QStringLiteral("0");
    QString mark;
    const QString kernel_arch = QSysInfo::currentCpuArchitecture();
    const QString build_arch = QSysInfo::buildCpuArchitecture();
    if (!kernel_arch.isEmpty()) {
      const bool kernel_64 = kernel_arch.contains(QLatin1String("64"));
      const bool process_64 = build_arch.contains(QLatin1String("64"));
      mark = (kernel_64 && !process_64) ? QStringLiteral("x64") : QStringLiteral("x86");
    }
    return FormatOperatingSystemString(QSysInfo::kernelType(), version, mark);
  }();
  return text;
}

DeviceIdSources SystemDeviceIdSources() {
  DeviceIdSources sources;
  sources.list_adapters = [] { return SystemNetworkAdapters(); };
  sources.tick_count = [] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const quint64 ms =
        static_cast<quint64>(now.tv_sec) * 1000u + static_cast<quint64>(now.tv_nsec) / 1000000u;
    return static_cast<quint32>(ms);
  };
  return sources;
}

}  // namespace quillet
