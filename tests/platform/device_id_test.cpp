// The device identifier: its enciphered stored form (checked against the openssl command-line
// tool), the choice of adapter from a real /sys-like folder tree, the tick-count fallback with its
// error record, the key store and the user agent. Test thread only.
#include "platform/device_id_codec.h"
#include "platform/key_store.h"
#include "platform/network_adapters.h"
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quillet {
namespace {

const QString kKeyHex = QStringLiteral("A3C5E7091B2D4F6E8A0C1E3B5D7F9A2C");

// Decodes the 32 hex digits into 16 bytes, the key size given to openssl for two-key Triple DES.
QByteArray Key() { return DecodeDeviceIdKey(kKeyHex); }

// Two-key Triple DES ECB without padding by the openssl tool, as upper-case hexadecimal.
QString OpensslEncipher(const QByteArray& plain) {
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("enc"), QStringLiteral("-des-ede-ecb"), QStringLiteral("-K"),
                 kKeyHex, QStringLiteral("-nopad")});
  // Returns an empty string when openssl cannot start; the stored-form test reports that as
  // openssl being needed.
  if (!openssl.waitForStarted()) return {};
  openssl.write(plain);
  openssl.closeWriteChannel();
  // With -nopad, openssl accepts only whole 8-byte blocks; every caller passes 16 or 8 bytes.
  openssl.waitForFinished();
  return QString::fromLatin1(openssl.readAllStandardOutput().toHex().toUpper());
}

TEST(DeviceIdCodec, StoredFormMatchesAnIndependentCipher) {
  // 12 characters: "018" + 24 digits + 5 "F" = 32 digits = two blocks.
  const QString id = QStringLiteral("A1B2C3D4E5F6");
  const QByteArray plain_text = "018" + id.toUtf8().toHex().toUpper() + "FFFFF";
  ASSERT_EQ(plain_text.size(), 32);
  // fromHex turns the 32 digits into the 16 bytes that are enciphered; the expected stored form is
  // the cipher text as upper-case hex.
  const QString expected = OpensslEncipher(QByteArray::fromHex(plain_text));
  ASSERT_FALSE(expected.isEmpty()) << "openssl is needed for this test";
  EXPECT_EQ(EncodeStoredDeviceId(id, Key()), expected);
}

TEST(DeviceIdCodec, RoundTripsAndPadsWithOneToSixteenF) {
  struct Case {
    QString id;
    int stored_chars;
  };
  // 3 + 2n digits, padded to the next multiple of 16 with at least one "F".
  const Case cases[] = {
      {QStringLiteral("A1B2C3D4E5F6"), 32},  // 27 -> 32
      {QStringLiteral("0123456789ab"), 32},
      {QStringLiteral("ABCDEFG"), 32},               // 17 -> 32
      {QStringLiteral("ABCDEF"), 16},                // 15 -> 16
      {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 16},  // five UTF-8 bytes: 13 -> 16
      {QStringLiteral(""), 16},                      // 3 -> 16
  };
  for (const Case& c : cases) {
    const QString stored = EncodeStoredDeviceId(c.id, Key());
    // 3 + 2n is always odd, so the length is never already a multiple of 16, and at least one "F"
    // is always added.
    EXPECT_EQ(stored.size(), c.stored_chars) << c.id.toStdString();
    // The stored form is upper-case; decoding accepts either case, as checked after the loop.
    EXPECT_EQ(stored, stored.toUpper());
    QString back;
    ASSERT_TRUE(DecodeStoredDeviceId(stored, Key(), &back)) << c.id.toStdString();
    EXPECT_EQ(back, c.id);
  }
  const QString stored = EncodeStoredDeviceId(QStringLiteral("ABCDEF"), Key());
  QString id;
  EXPECT_TRUE(DecodeStoredDeviceId(stored.toLower(), Key(), &id));  // hexadecimal in any case
}

TEST(DeviceIdCodec, RefusesWhatIsNotAStoredForm) {
  const QString good = EncodeStoredDeviceId(QStringLiteral("A1B2C3D4E5F6"), Key());
  const QByteArray other_key =
      DecodeDeviceIdKey(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
  // The right layout enciphered with 0 instead of F as padding, so only the padding check can
  // refuse it.
  const QString not_padded_with_f =
      OpensslEncipher(QByteArray::fromHex("018" + QByteArray("A1B2C3D4E5F6").toHex() + "00000"));
  const QString length_too_long = OpensslEncipher(QByteArray::fromHex("FFF0000000000000"));
  // Empty, too short, one digit short of two blocks, one digit over, a non-hex first digit, and
  // the two enciphered forms above.
  const QString inputs[] = {QString(),
                            QStringLiteral("ABC"),
                            good.left(31),
                            good + QStringLiteral("0"),
                            QString(good).replace(0, 1, QStringLiteral("G")),
                            not_padded_with_f,
                            length_too_long};
  for (const QString& input : inputs) {
    QString id = QStringLiteral("untouched");
    EXPECT_FALSE(DecodeStoredDeviceId(input, Key(), &id)) << input.toStdString();
    // A refused input leaves the out-parameter as it was.
    EXPECT_EQ(id, QStringLiteral("untouched"));
  }
  QString id;
  // A wrong key may or may not be refused, but it must never yield the original identifier.
  EXPECT_FALSE(DecodeStoredDeviceId(good, other_key, &id) && id == QStringLiteral("A1B2C3D4E5F6"));
  // An 8-byte key is refused, and encoding then returns an empty string.
  EXPECT_TRUE(EncodeStoredDeviceId(QStringLiteral("A1B2C3D4E5F6"), QByteArray(8, 'k')).isEmpty());
  // Keys with fewer than 32 digits or with a non-hex digit decode to an empty key.
  EXPECT_TRUE(DecodeDeviceIdKey(QStringLiteral("A3C5")).isEmpty());
  EXPECT_TRUE(DecodeDeviceIdKey(QStringLiteral("Z3C5E7091B2D4F6E8A0C1E3B5D7F9A2C")).isEmpty());
}

TEST(DeviceIdCodec, ValidIdentifierIsTwelveAsciiLettersOrDigits) {
  EXPECT_TRUE(IsValidDeviceId(QStringLiteral("A1B2C3D4E5F6")));
  EXPECT_TRUE(IsValidDeviceId(QStringLiteral("abcdefghijkl")));
  EXPECT_FALSE(IsValidDeviceId(QStringLiteral("A1B2C3D4E5F")));    // 11
  EXPECT_FALSE(IsValidDeviceId(QStringLiteral("A1B2C3D4E5F67")));  // 13
  EXPECT_FALSE(IsValidDeviceId(QStringLiteral("A1B2C3-4E5F6")));
  // It has 12 characters, but the last is not ASCII, so it fails like the "-" case.
  EXPECT_FALSE(IsValidDeviceId(QString::fromUtf8("A1B2C3D4E5F\xC3\xA9")));
}

// A /sys/class/net-like tree and a route table in a temporary folder.
class AdapterTree {
 public:
  AdapterTree() { QDir(dir_.path()).mkpath(QStringLiteral("net")); }
  // Writes the ifindex, type and address files, each ending in a newline as the /sys files do.
  void Add(const QString& name, int index, int type, const QString& address) {
    const QString base = dir_.filePath(QStringLiteral("net/") + name);
    QDir().mkpath(base);
    Write(base + QStringLiteral("/ifindex"), QString::number(index) + QLatin1Char('\n'));
    Write(base + QStringLiteral("/type"), QString::number(type) + QLatin1Char('\n'));
    Write(base + QStringLiteral("/address"), address + QLatin1Char('\n'));
  }
  void Routes(const QString& rows) {
    Write(dir_.filePath(QStringLiteral("route")),
          QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\t"
                         "Window\tIRTT\n") +
              rows);
  }
  // addresses supplies each adapter's IP by name, since the tree holds no IP files.
  AdapterListing Read(const QHash<QString, QString>& addresses) const {
    return ReadNetworkAdapters(dir_.filePath(QStringLiteral("net")),
                               dir_.filePath(QStringLiteral("route")), addresses);
  }

 private:
  // An ASSERT in a void helper only returns from the helper; the calling test keeps running.
  static void Write(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toLatin1());
  }
  QTemporaryDir dir_;
};

TEST(NetworkAdapters, ReadsEthernetAdaptersInIndexOrderWithGatewaysAndAddresses) {
  AdapterTree tree;
  // Only type 1 (Ethernet in the Linux ARPHRD numbering) is kept, so lo (772) and tun0 (65534) are
  // dropped.
  tree.Add(QStringLiteral("lo"), 1, 772, QStringLiteral("00:00:00:00:00:00"));
  tree.Add(QStringLiteral("wlan0"), 3, 1, QStringLiteral("aa:bb:cc:dd:ee:02"));
  // eth0 is added after wlan0 but has the lower ifindex, so it must come first.
  tree.Add(QStringLiteral("eth0"), 2, 1, QStringLiteral("aa:bb:cc:dd:ee:01"));
  tree.Add(QStringLiteral("tun0"), 4, 65534, QStringLiteral(""));
  // wlan0's default route through 192.168.1.1 (little-endian word 0101A8C0), flags UG.
  tree.Routes(
      QStringLiteral("eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                     "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"));
  const AdapterListing listing = tree.Read({{QStringLiteral("eth0"), QStringLiteral("10.0.0.5")}});
  EXPECT_EQ(listing.error_code, 0);
  ASSERT_EQ(listing.adapters.size(), 2);
  EXPECT_EQ(listing.adapters[0].name, QStringLiteral("eth0"));
  EXPECT_EQ(listing.adapters[0].first_gateway, QStringLiteral("0.0.0.0"));
  // wlan0 has no entry in the address map, so only eth0's address is checked.
  EXPECT_EQ(listing.adapters[0].first_ip_address, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(listing.adapters[1].name, QStringLiteral("wlan0"));
  EXPECT_EQ(listing.adapters[1].first_gateway, QStringLiteral("192.168.1.1"));
  // The colon-separated MAC text becomes six raw bytes.
  EXPECT_EQ(listing.adapters[1].hardware_address, QByteArray::fromHex("aabbccddee02"));
}

TEST(NetworkAdapters, ChoosesGatewayFirstThenAddressThenNothing) {
  auto adapter = [](const char* mac, const char* gateway, const char* ip) {
    NetworkAdapter a;
    a.hardware_address = QByteArray::fromHex(mac);
    a.first_gateway = QString::fromLatin1(gateway);
    a.first_ip_address = QString::fromLatin1(ip);
    return a;
  };
  struct Case {
    QList<NetworkAdapter> adapters;
    QString expected;
  };
  // A non-zero gateway wins even when listed second. Without any gateway, the first non-zero
  // address wins. With no usable adapter, or none at all, the result is an empty string. The
  // result is upper-case hex with no separators.
  const Case cases[] = {
      {{adapter("0a0000000001", "0.0.0.0", "10.0.0.1"),
        adapter("0a0000000002", "10.0.0.254", "10.0.0.2")},
       QStringLiteral("0A0000000002")},
      {{adapter("0a0000000001", "0.0.0.0", "0.0.0.0"),
        adapter("0a00000000ff", "0.0.0.0", "10.0.0.2")},
       QStringLiteral("0A00000000FF")},
      {{adapter("0a0000000001", "0.0.0.0", "0.0.0.0")}, QString()},
      {{}, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseHardwareAddress(c.adapters), c.expected);
}

// Record list for the plain handler Capture; the test that installs it clears it first.
QStringList g_records;
void Capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_records << text; }

class DeviceIdResolution : public ::testing::Test {
 protected:
  // The listing source counts its calls and reports error code 19 when it is given no adapters;
  // tick_count cycles through the three values in ticks_.
  DeviceIdSources Sources(QList<NetworkAdapter> adapters) {
    DeviceIdSources sources;
    sources.list_adapters = [this, adapters] {
      ++listings_;
      return AdapterListing{adapters, adapters.isEmpty() ? 19 : 0};
    };
    sources.tick_count = [this] { return ticks_[next_tick_++ % 3]; };
    return sources;
  }
  NetworkAdapter WithGateway() {
    NetworkAdapter a;
    a.hardware_address = QByteArray::fromHex("001122aabbcc");
    a.first_gateway = QStringLiteral("10.0.0.1");
    return a;
  }
  // "<undecodable>" marks a stored value that is present but fails to decode, as distinct from the
  // empty result when nothing is stored.
  QString StoredId() {
    QString stored;
    QString id;
    if (!store_.ReadValue(QLatin1String(kDeviceIdValueName), &stored)) return {};
    return DecodeStoredDeviceId(stored, Key(), &id) ? id : QStringLiteral("<undecodable>");
  }

  QTemporaryDir dir_;
  // Declared after dir_, so the temporary folder exists when the store's path is built.
  KeyStore store_{dir_.filePath(QStringLiteral("keys/Raziroruror"))};
  int listings_ = 0;
  quint32 ticks_[3] = {0x1, 0xABCD, 0x12345};
  int next_tick_ = 0;
};

TEST_F(DeviceIdResolution, UsesAStoredIdentifierWithoutLookingAtAdapters) {
  ASSERT_TRUE(store_.WriteValue(QLatin1String(kDeviceIdValueName),
                                EncodeStoredDeviceId(QStringLiteral("Z9Y8X7W6V5U4"), Key())));
  EXPECT_EQ(ResolveDeviceIdentifier(store_, Key(), Sources({WithGateway()})),
            QStringLiteral("Z9Y8X7W6V5U4"));
  // Zero listings: a usable stored value skips the adapter lookup entirely.
  EXPECT_EQ(listings_, 0);
}

TEST_F(DeviceIdResolution, ReplacesStoredValuesThatAreNotUsable) {
  // The first two values decode but fail IsValidDeviceId, and the third does not decode. Each
  // time, the adapter's MAC replaces the value and is written back.
  const QString unusable[] = {
      EncodeStoredDeviceId(QStringLiteral("A1B2C3D4E5F"), Key()),   // 11 characters
      EncodeStoredDeviceId(QStringLiteral("A1B2C3-4E5F6"), Key()),  // a "-"
      QStringLiteral("not a stored form"),
  };
  for (const QString& value : unusable) {
    ASSERT_TRUE(store_.WriteValue(QLatin1String(kDeviceIdValueName), value));
    EXPECT_EQ(ResolveDeviceIdentifier(store_, Key(), Sources({WithGateway()})),
              QStringLiteral("001122AABBCC"));
    EXPECT_EQ(StoredId(), QStringLiteral("001122AABBCC"));
  }
}

TEST_F(DeviceIdResolution, FallsBackToTickCountsWithAnErrorRecord) {
  g_records.clear();
  const QtMessageHandler previous = qInstallMessageHandler(&Capture);
  const QString id = ResolveDeviceIdentifier(store_, Key(), Sources({}));
  qInstallMessageHandler(previous);
  // "%04X%04X%04X" of 0x1, 0xABCD, 0x12345 is "0001ABCD12345", cut to 12.
  EXPECT_EQ(id, QStringLiteral("0001ABCD1234"));
  EXPECT_TRUE(IsValidDeviceId(id));
  // The error record carries the listing's error code and the identifier made from the tick
  // counts.
  EXPECT_TRUE(g_records.contains(QStringLiteral(
      "Get Mac address failed, error code is 19, use a fake mac address: 0001ABCD1234")))
      << g_records.join(QLatin1Char('\n')).toStdString();
  // The fallback is stored, so a later resolution reuses it instead of taking new tick counts.
  EXPECT_EQ(StoredId(), id);
}

TEST_F(DeviceIdResolution, AStoreThatCannotBeWrittenStillGivesAnIdentifier) {
  // A plain file named "file" stands where the store's folder would have to be created, so writing
  // must fail.
  QFile blocker(dir_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const KeyStore unwritable(dir_.filePath(QStringLiteral("file/keys")));
  // Resolution still returns the MAC-based identifier when it cannot be stored.
  EXPECT_EQ(ResolveDeviceIdentifier(unwritable, Key(), Sources({WithGateway()})),
            QStringLiteral("001122AABBCC"));
}

TEST(KeyStore, ValuesRoundTripAndNamesCannotLeaveTheFolder) {
  QTemporaryDir dir;
  const KeyStore store(dir.filePath(QStringLiteral("k")));
  QString value;
  EXPECT_FALSE(store.ReadValue(QStringLiteral("missing"), &value));
  ASSERT_TRUE(store.WriteValue(QStringLiteral("assssr_addr"), QStringLiteral("ABC")));
  // A second write replaces the value, and the folder holds exactly one file, named after the
  // value name.
  ASSERT_TRUE(store.WriteValue(QStringLiteral("assssr_addr"), QStringLiteral("DEF")));
  ASSERT_TRUE(store.ReadValue(QStringLiteral("assssr_addr"), &value));
  EXPECT_EQ(value, QStringLiteral("DEF"));
  EXPECT_EQ(QDir(store.directory()).entryList(QDir::Files),
            QStringList{QStringLiteral("assssr_addr")});
  // Names that climb out with ".." are refused, and nothing is written beside the folder.
  EXPECT_FALSE(store.WriteValue(QStringLiteral("../escape"), QStringLiteral("x")));
  EXPECT_FALSE(store.WriteValue(QStringLiteral(".."), QStringLiteral("x")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape"))));
}

TEST(UserAgent, HasTheSupplierForm) {
  // Fields are joined by "/", which is why the OS string must contain none.
  EXPECT_EQ(BuildUserAgent("linux6.1.0x86", QStringLiteral("Kestrun"),
                           QStringLiteral("A1B2C3D4E5F6"), QStringLiteral("zh_cn")),
            QByteArray("PC/Windows/linux6.1.0x86/10/Kestrun-PC/2.13.0/A1B2C3D4E5F6/zh_cn"));
  const QByteArray os = SystemInfo::OperatingSystemString();
  EXPECT_FALSE(os.isEmpty());
  // A "/" inside the OS string would shift every later field of the user agent.
  EXPECT_FALSE(os.contains('/'));
  EXPECT_TRUE(os.startsWith(QSysInfo::kernelType().toLatin1())) << os.constData();
}

}  // namespace
}  // namespace quillet
