// The language-file reader and key lookup on arbitrary bytes: parsing Windows-1251 lines into the table,
// then looking up every key it holds and a few it may not.
#include "fuzz/fuzzinput.h"
#include "lang/cp1251.h"
#include "lang/translationtable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString text = decodeCp1251(bytes);
    fuzz::check(text.size() == bytes.size(), "one character per byte");

    TranslationTable table;
    table.parse(bytes);
    const QStringList keys = table.keys();
    fuzz::check(keys.size() == table.size(), "every key listed once");
    for (const QString &key : keys) {
        fuzz::check(!key.contains(u'\r') && !key.contains(u'\n') && !key.contains(u'='), "key is one field");
        const std::optional<QString> found = table.lookup(key);
        fuzz::check(found.has_value() != table.rawValue(key).isEmpty(), "lookup finds every non-empty value");
        if (found) {
            fuzz::check(!found->isEmpty(), "lookup never returns an empty text");
            // "\r\n" holds none of the letters of the mark, so no mark can survive or form anew.
            fuzz::check(!found->contains(QLatin1String("<BR>"), Qt::CaseInsensitive), "every <BR> replaced");
        }
    }
    // Keys a program asks for whatever the file holds; the empty key included.
    for (const QString &key : {QString(), QStringLiteral("Tfrmmain.Caption"), text.left(32)})
        (void)table.lookup(key);

    // Reading appends: parsing the same bytes twice changes nothing.
    const qsizetype before = table.size();
    table.parse(bytes);
    fuzz::check(table.size() == before, "parsing again adds nothing new");
    table.clear();
    fuzz::check(table.isEmpty(), "clear empties the table");
    return 0;
}
