// Language tables (XML "Text" elements with "id" and "value") and the placeholder fillers that
// the window and the CLI run on their texts.
#include "fuzz_support.h"
#include "service/user_message.h"
#include "skin/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);
  const QStringList values = {QStringLiteral("%ls"), QStringLiteral("World 1"),
                              QStringLiteral("%d")};
  // The fillers take any text of a table; the input itself is one more such text.
  const QString raw = QString::fromUtf8(bytes);
  static_cast<void>(quillet::FormatPercentText(raw, 42));
  static_cast<void>(quillet::FillStringPlaceholders(raw, values));

  quillet::LanguageTable table;
  table.LoadXml(QByteArrayLiteral("<Res><Text id=\"kept\" value=\"before\"/></Res>"));
  const bool loaded = table.LoadXml(bytes);
  if (!loaded) {
    Require(table.size() == 1 && table.Lookup(QStringLiteral("kept")) == QStringLiteral("before"),
            "a table that cannot be read leaves the table unchanged");
    return 0;
  }
  Require(table.Lookup(QStringLiteral("no such id")) == QStringLiteral("no such id") ||
              table.Contains(QStringLiteral("no such id")),
          "an id without an entry gives itself");
  for (const char* id : {"res_err_server_conn", "res_upload_progress", "kept"}) {
    const QString text = table.Lookup(QString::fromLatin1(id));
    static_cast<void>(quillet::FormatPercentText(text, 42));
    static_cast<void>(quillet::FillStringPlaceholders(text, values));
  }
  return 0;
}
