/*
 * Reads a StarDict dictionary as a stream of entries. open() parses the .ifo, whose offset width
 * and field sequence govern how all the rest is decoded, and then opens the other files. next()
 * walks the .idx front to back, fetching each article from the .dict by offset and size, and after
 * it the .syn, whose records name .idx entries by number. The places noted during the first pass
 * serve the second, so the order cannot change. A bad entry goes to the skip list, while wrong
 * totals in the .ifo only become notes.
 */
#include "formats/stardictsource.h"

#include "formats/elementmarkup.h"
#include "formats/entrycheck.h"
#include "store/core/articlemarkup.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace store {

namespace {

// An article longer than this is taken for damage: no real one comes near it, and a size field gone wrong
// must not make the reader ask for gigabytes.
constexpr quint64 kMaxArticleBytes = quint64(64) << 20;
// A word runs at most this far before its zero byte (StarDict's own limit is 256 bytes).
constexpr qsizetype kMaxWordBytes = 64 * 1024;
// An .ifo is a few lines; anything far larger is not one.
constexpr qint64 kMaxIfoBytes = 1 << 20;
// The window reads at least this much at a time, so that short entries do not each cost a read of
// the file.
constexpr qsizetype kBlock = 64 * 1024;

// The bytes 00 00 01 02 give 258. The cast to quint8 matters where char is signed: a byte of 0xFF
// would otherwise widen to all ones and spoil the higher bits. At most 8 bytes fit.
quint64 bigEndian(const char *bytes, int count) {
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLowerCase(char c) {
    return c >= 'a' && c <= 'z';
}

// The other files share this base: "a/b.ifo" gives "a/b". A path with another ending is used
// whole.
QString baseOf(const QString &ifoPath) {
    return ifoPath.endsWith(QLatin1String(".ifo"), Qt::CaseInsensitive) ? ifoPath.chopped(4) : ifoPath;
}

// The first of the names that is a file, or an empty string.
QString firstFile(std::initializer_list<QString> names) {
    for (const QString &name : names)
        if (QFileInfo(name).isFile())
            return name;
    return {};
}

QString fileName(const QString &path) {
    return QFileInfo(path).fileName();
}

// The article of an entry's fields, one line break between them: plain text when every field is plain, so
// that a plain dictionary's articles stay exactly as they were; a marked article as soon as one field is
// HTML, Pango or XDXF, the plain fields then its text (a transcription marked as one).
template <typename Parts> QByteArray joinedFields(const Parts &parts) {
    const bool marked = std::any_of(parts.begin(), parts.end(), [](const auto &p) {
        return markup::isMarked(std::string_view(p.text.constData(), std::size_t(p.text.size())));
    });
    QByteArray out;
    for (const auto &part : parts) {
        if (!out.isEmpty())
            out += '\n';
        if (!marked) {
            out += part.text;
        } else if (markup::isMarked(std::string_view(part.text.constData(), std::size_t(part.text.size())))) {
            // The first byte of a marked text is its mark, and the article may carry it only once,
            // at its start. By the second part `out` already holds text and the line break, so
            // that part loses its first byte.
            out += part.text.sliced(out.isEmpty() ? 0 : 1);
        } else {
            // A plain field cannot be pasted raw into a marked article; the writer puts it in the
            // same form as its neighbours, and its mark is then dropped by the same rule.
            markup::MarkupWriter writer;
            if (part.kind == 't')
                writer.open(markup::Tag::Transcription);
            writer.text(part.text.toStdString());
            const std::string written = writer.finish();
            out += QByteArrayView(written).sliced(out.isEmpty() ? 0 : 1);
        }
    }
    return out;
}

} // namespace

// Keys may come in any order, so the loop only collects them and judges single values; whatever
// needs a missing key or two keys together is checked after it. When a key is repeated, the last
// line wins.
StardictInfo parseStardictInfo(QByteArrayView text, const QString &name) {
    auto fail = [&name](const QString &reason) -> SourceError {
        return SourceError(QStringLiteral("%1: %2").arg(name, reason));
    };
    QList<QByteArrayView> lines;
    // The bound is inclusive, so an empty text still gives one empty line and a final line end
    // gives an empty last one. The loop ends because `start` becomes size + 1 after the last line.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    QByteArrayView first = lines.isEmpty() ? QByteArrayView() : lines.first();
    // A UTF-8 byte order mark before the first line is forgiven.
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.sliced(3);
    if (first.trimmed() != QByteArrayView("StarDict's dict ifo file"))
        throw fail(QStringLiteral("not a StarDict .ifo: its first line is not \"StarDict's dict ifo file\""));

    StardictInfo info;
    bool sawOffsetBits = false;
    // Negative numbers are refused here because the checks after the loop take a negative count to
    // mean that the line was missing.
    auto count = [&fail](QByteArrayView key, QByteArrayView value) {
        bool ok = false;
        const qint64 n = value.trimmed().toByteArray().toLongLong(&ok);
        if (!ok || n < 0)
            throw fail(QStringLiteral("%1=%2 is not a count")
                           .arg(QString::fromUtf8(key), QString::fromUtf8(value.toByteArray())));
        return n;
    };
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QByteArrayView line = lines.at(l);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue; // blank lines and stray text: StarDict passes over them too
        const QByteArrayView key = line.first(equals).trimmed();
        // Split at the first "=" only, so a description or web address may contain more of them.
        const QByteArrayView value = line.sliced(equals + 1);
        const QString string = QString::fromUtf8(value.toByteArray()).trimmed();
        if (key == "version")
            info.version = string;
        else if (key == "bookname")
            info.bookname = string;
        else if (key == "wordcount")
            info.wordcount = count(key, value);
        else if (key == "synwordcount")
            info.synwordcount = count(key, value);
        else if (key == "idxfilesize")
            info.idxfilesize = count(key, value);
        else if (key == "idxoffsetbits") {
            const QByteArrayView bits = value.trimmed();
            if (bits != "32" && bits != "64")
                throw fail(QStringLiteral("idxoffsetbits=%1: offsets are 32 or 64 bits").arg(string));
            info.idxoffsetbits = bits == "64" ? 64 : 32;
            sawOffsetBits = true;
        } else if (key == "sametypesequence") {
            // A sequence that is present but empty is an error, since an empty one in the result
            // means that the line is absent and each article names its own kinds.
            info.sametypesequence = value.trimmed().toByteArray();
            if (info.sametypesequence.isEmpty() ||
                !std::all_of(info.sametypesequence.begin(), info.sametypesequence.end(), isAsciiLetter))
                throw fail(
                    QStringLiteral("sametypesequence=%1: the kinds of fields are letters").arg(string));
        } else if (key == "author")
            info.author = string;
        else if (key == "email")
            info.email = string;
        else if (key == "website")
            info.website = string;
        else if (key == "description")
            info.description = string;
        else if (key == "date")
            info.date = string;
        else if (key == "dicttype")
            info.dicttype = string;
    }
    if (info.version.isEmpty())
        throw fail(QStringLiteral("no version= line"));
    if (info.version != u"2.4.2" && info.version != u"3.0.0")
        throw fail(QStringLiteral("version=%1: only StarDict 2.4.2 and 3.0.0 are read").arg(info.version));
    // Checked only now because version= may stand after idxoffsetbits=.
    if (sawOffsetBits && info.idxoffsetbits == 64 && info.version != u"3.0.0")
        throw fail(QStringLiteral("idxoffsetbits=64 needs version=3.0.0"));
    if (info.bookname.isEmpty())
        throw fail(QStringLiteral("no bookname="));
    // Zero is a count like any other and passes.
    if (info.wordcount < 0)
        throw fail(QStringLiteral("no wordcount="));
    if (info.idxfilesize < 0)
        throw fail(QStringLiteral("no idxfilesize="));
    return info;
}

// Upper-case kinds and lower-case ones outside this list have no text; articleText counts and
// drops them.
bool stardictKindIsText(char kind) {
    return kind != '\0' && QByteArrayView("mlgtxyhkwr").contains(kind);
}

// The three tagged kinds pass through the markup reader; the other text kinds keep their bytes
// unchanged, valid UTF-8 or not.
QByteArray stardictFieldText(char kind, QByteArrayView bytes) {
    switch (kind) {
    case 'h':
        return QByteArray::fromStdString(tagged::markupOfTaggedText(bytes, tagged::Dialect::Html));
    case 'g':
        return QByteArray::fromStdString(tagged::markupOfTaggedText(bytes, tagged::Dialect::Pango));
    case 'x':
        return QByteArray::fromStdString(tagged::markupOfTaggedText(bytes, tagged::Dialect::Xdxf));
    default:
        // "l" is in the encoding of the writer's locale, which nothing records; today that is UTF-8, and
        // anything else stays as it is for the entry check to refuse or keep.
        return stardictKindIsText(kind) ? bytes.toByteArray() : QByteArray();
    }
}

// The .idx or .syn read front to back through a window that slides along it.
class StardictSource::Forward {
public:
    explicit Forward(std::unique_ptr<CompressedFile> file) : m_file(std::move(file)) {}

    CompressedFile &file() { return *m_file; }
    const QString &name() const { return m_file->name(); }

    // At least `count` bytes from the position unless the file ends first; returns how many there are.
    qsizetype need(qsizetype count) {
        // Bytes already passed are dropped before each read, and m_start grows by as much, so
        // consumed() stays the same while the buffer keeps only what is unread. A read may bring
        // less than asked, hence the loop; only an empty one marks the end. Any call may move the
        // buffer, so a pointer from data() must be fetched again afterwards.
        while (m_buffer.size() - m_at < count && !m_eof) {
            m_buffer.remove(0, m_at);
            m_start += m_at;
            m_at = 0;
            const QByteArray more = m_file->read(m_start + m_buffer.size(), std::max(kBlock, count));
            if (more.isEmpty())
                m_eof = true;
            m_buffer += more;
        }
        return m_buffer.size() - m_at;
    }
    const char *data() const { return m_buffer.constData() + m_at; }
    // The caller must first have seen through need() that this many bytes are there.
    void skip(qsizetype count) { m_at += count; }
    // Reads through the rest rather than jumping, because the size of a gzip file is known only
    // once its end has been reached.
    void skipToEnd() {
        while (need(kBlock) > 0)
            m_at = m_buffer.size();
    }
    qint64 consumed() const { return m_start + m_at; }
    // The file's size, or while a gzip file has not been read to its end, `claimed` (what the .ifo says)
    // as long as the reading has not passed it.
    qint64 total(qint64 claimed) const {
        const qint64 size = m_file->size();
        return size >= 0 ? size : std::max(claimed, consumed());
    }

private:
    std::unique_ptr<CompressedFile> m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_start = 0; // the file offset of m_buffer's first byte
    bool m_eof = false;
};

StardictSource::StardictSource(const QString &ifoPath, Options options)
    : m_options(options), m_ifoPath(ifoPath), m_skipped(options.strict) {}

StardictSource::StardictSource(InMemory files, Options options)
    : m_options(options), m_ifoPath(files.ifoPath), m_memory(std::move(files)), m_skipped(options.strict) {}

// Defined here because destroying the Forward objects needs their complete type, which only this
// file has.
StardictSource::~StardictSource() = default;

void StardictSource::open() {
    const QString base = baseOf(m_ifoPath);
    QByteArray ifo;
    if (m_memory) {
        ifo = m_memory->ifo;
    } else {
        QFile file(m_ifoPath);
        if (QFileInfo(m_ifoPath).isDir() || !file.open(QIODevice::ReadOnly))
            throw SourceError(QStringLiteral("%1: cannot read: %2")
                                  .arg(m_ifoPath, QFileInfo(m_ifoPath).isDir()
                                                      ? QStringLiteral("it is a directory")
                                                      : file.errorString()));
        // Tested before reading, so that a huge file named by mistake is never loaded.
        if (file.size() > kMaxIfoBytes)
            throw SourceError(QStringLiteral("%1: %2 bytes is far too large for a StarDict .ifo")
                                  .arg(m_ifoPath)
                                  .arg(file.size()));
        ifo = file.readAll();
    }
    // Must precede the rest: the reserve below and the reading of every .idx record depend on
    // these values.
    m_info = parseStardictInfo(ifo, m_ifoPath);

    if (m_memory) {
        m_idxPath = base + QStringLiteral(".idx");
        m_dictPath = base + QStringLiteral(".dict");
        m_synPath = m_memory->syn ? base + QStringLiteral(".syn") : QString();
        m_idx = std::make_unique<Forward>(std::make_unique<CompressedFile>(m_memory->idx, m_idxPath));
        m_dict = std::make_unique<CompressedFile>(m_memory->dict, m_dictPath);
        if (m_memory->syn)
            m_syn = std::make_unique<Forward>(std::make_unique<CompressedFile>(*m_memory->syn, m_synPath));
    } else {
        // The plain file wins when both are present; the same holds for the .dict below.
        m_idxPath = firstFile({base + QStringLiteral(".idx"), base + QStringLiteral(".idx.gz")});
        if (m_idxPath.isEmpty())
            throw SourceError(
                QStringLiteral("%1: neither %2.idx nor %2.idx.gz is beside it").arg(m_ifoPath, base));
        m_dictPath = firstFile({base + QStringLiteral(".dict"), base + QStringLiteral(".dict.dz")});
        if (m_dictPath.isEmpty())
            throw SourceError(
                QStringLiteral("%1: neither %2.dict nor %2.dict.dz is beside it").arg(m_ifoPath, base));
        m_synPath = firstFile({base + QStringLiteral(".syn")});
        m_idx = std::make_unique<Forward>(std::make_unique<CompressedFile>(m_idxPath));
        m_dict = std::make_unique<CompressedFile>(m_dictPath);
        // Without a .syn, m_syn stays null. That alone switches off the second pass and the noting
        // of places.
        if (!m_synPath.isEmpty())
            m_syn = std::make_unique<Forward>(std::make_unique<CompressedFile>(m_synPath));
    }
    if (m_syn) // the .ifo's count may be wrong, or made up: no more than 16 MiB on its word
        m_places.reserve(std::size_t(std::min<qint64>(m_info.wordcount, qint64(1) << 20)));
    // Set last, when all that readIdxEntry uses is in place.
    m_stage = Stage::Idx;
}

// Reads of the .dict are not counted: progress follows the .idx and .syn, the same two files that
// totalBytes adds up.
qint64 StardictSource::bytesRead() const {
    return (m_idx ? m_idx->consumed() : 0) + (m_syn ? m_syn->consumed() : 0);
}

qint64 StardictSource::totalBytes() const {
    if (!m_idx) {
        // Before open(), from the files on disk: the .ifo's idxfilesize stands for a gzipped .idx, as it
        // does while one is being read.
        const QString base = baseOf(m_ifoPath);
        qint64 idx = sizeOfPath(base + QStringLiteral(".idx"));
        // No plain .idx was found, so the size must come from the .ifo.
        if (idx < 0) {
            QFile file(m_ifoPath);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIfoBytes)
                return -1;
            try {
                idx = parseStardictInfo(file.readAll(), m_ifoPath).idxfilesize;
            } catch (const SourceError &) {
                return -1; // open() will say why
            }
        }
        // A missing .syn gives a negative size, which must not be subtracted from the total.
        return idx + std::max<qint64>(0, sizeOfPath(base + QStringLiteral(".syn")));
    }
    // The .ifo claims no byte size for the .syn, hence the 0.
    return m_idx->total(m_info.idxfilesize) + (m_syn ? m_syn->total(0) : 0);
}

// Complete only after next() has returned false: the totals are compared when each file ends, and
// skipped entries and left-out fields add up along the way.
QStringList StardictSource::notes() const {
    QStringList out = m_countNotes;
    out += m_skipped.notes();
    if (m_binaryFields > 0)
        out << QStringLiteral("%1: %2 sounds, pictures and other binary fields left out")
                   .arg(fileName(m_dictPath))
                   .arg(m_binaryFields);
    if (m_otherFields > 0)
        out << QStringLiteral("%1: %2 fields of kinds that have no text here (such as WordNet's n) left out")
                   .arg(fileName(m_dictPath))
                   .arg(m_otherFields);
    return out;
}

// A skipped entry leaves only the inner switch, and the loop goes round to the next record, so a
// caller never sees the gap. Once Done, further calls keep returning false.
bool StardictSource::next(SourceEntry &entry) {
    for (;;) {
        switch (m_stage) {
        case Stage::Closed:
        case Stage::Done:
            return false;
        case Stage::Idx:
            switch (readIdxEntry(entry)) {
            case Outcome::Entry:
                return true;
            case Outcome::Skipped:
                break;
            case Outcome::End:
                // The whole .idx is behind us before the first synonym is read, so m_places is
                // complete and a synonym may point to any entry.
                finishIdx();
                m_stage = m_syn ? Stage::Syn : Stage::Done;
                break;
            }
            break;
        case Stage::Syn:
            switch (readSynEntry(entry)) {
            case Outcome::Entry:
                return true;
            case Outcome::Skipped:
                break;
            case Outcome::End:
                finishSyn();
                m_stage = Stage::Done;
                break;
            }
            break;
        }
    }
}

namespace {

// Finds the zero byte that ends a word at the reader's position; -1 when the file ends first or the word runs
// on past kMaxWordBytes (`tooLong` says which).
template <typename Reader> qsizetype wordEnd(Reader &reader, bool &tooLong) {
    tooLong = false;
    qsizetype searched = 0;
    for (;;) {
        // Asks for one byte more than already searched, which makes the window grow only when
        // needed. With 10 bytes left and no zero among them, the next round asks for 11 and so
        // loads another block, searching from byte 10 on.
        const qsizetype available = reader.need(searched + 1);
        const QByteArrayView window(reader.data(), available);
        const qsizetype zero = window.indexOf('\0', searched);
        if (zero >= 0)
            return zero;
        // A window that did not grow means the file has ended; one past 65,536 bytes without a
        // zero is taken for damage.
        if (available == searched || available > kMaxWordBytes) {
            tooLong = available > kMaxWordBytes;
            return -1;
        }
        searched = available;
    }
}

// Why a word cannot be a headword, before the general entry check: nothing for a good one.
QString wordFault(const QByteArray &word) {
    if (word.isEmpty())
        return QStringLiteral("empty word");
    // The cast keeps letters beyond ASCII: where char is signed, their UTF-8 bytes are negative
    // and would count as below 0x20.
    if (std::any_of(word.begin(), word.end(), [](char c) { return quint8(c) < 0x20; }))
        return QStringLiteral("control character (a tab or line end) in the word");
    return {};
}

} // namespace

// The end is clean only when no byte is left before a record; an end inside one is a fault.
StardictSource::Outcome StardictSource::readIdxEntry(SourceEntry &entry) {
    if (m_idx->need(1) == 0)
        return Outcome::End;
    // Numbered from 1 and counted even when the entry turns out bad, since both the .ifo's
    // wordcount and the synonyms count every record.
    const qint64 number = ++m_idxEntries;
    auto skip = [&](const QString &reason) {
        // A skipped entry still takes its slot, with a size no record can hold as the sign.
        // Without it every later synonym would point one entry too far.
        if (m_syn)
            m_places.push_back({0, std::numeric_limits<quint64>::max()});
        m_skipped.skip(m_idxPath, "entry", number, reason);
        return Outcome::Skipped;
    };
    bool tooLong = false;
    const qsizetype zero = wordEnd(*m_idx, tooLong);
    if (zero < 0) {
        // Records follow each other with no marker between them, so once a word's end is lost
        // there is nowhere to resume. The rest is passed over, and the next call finds the end.
        m_idx->skipToEnd();
        return skip(tooLong ? QStringLiteral("no zero byte ends the word within %1 KiB; the rest of the "
                                             "index is not read")
                                  .arg(kMaxWordBytes / 1024)
                            : QStringLiteral("the word has no ending zero byte at the end of the file"));
    }
    const int offsetBytes = m_info.idxoffsetbits / 8;
    // "cat" takes 3 + 1 + 4 + 4 = 12 bytes with 32-bit offsets and 16 with 64-bit ones; the size
    // field has 4 bytes in both.
    const qsizetype entryBytes = zero + 1 + offsetBytes + 4;
    if (m_idx->need(entryBytes) < entryBytes) {
        m_idx->skipToEnd();
        return skip(QStringLiteral("the file ends inside the entry's offset and size"));
    }
    const QByteArray word(m_idx->data(), zero);
    const quint64 offset = bigEndian(m_idx->data() + zero + 1, offsetBytes);
    const quint64 size = bigEndian(m_idx->data() + zero + 1 + offsetBytes, 4);
    // Moves past the record before anything in it is judged, so that a bad word or article costs
    // only this entry.
    m_idx->skip(entryBytes);

    QString fault = wordFault(word);
    if (!fault.isEmpty())
        return skip(fault);
    std::optional<QByteArray> text = article(offset, size, fault);
    if (!text)
        return skip(fault);
    entry.headword = word;
    entry.article = std::move(*text);
    entry.line = number;
    // The check wants a filled entry, so a refused one leaves its texts in `entry`; they mean
    // nothing unless next() returns true.
    fault = entryFault(entry, TextOrigin::Bytes, m_options.keepInvalidUtf8);
    if (!fault.isEmpty())
        return skip(fault);
    // Reached once for each good entry, as `skip` is for each bad one, so entry n always sits at
    // m_places[n - 1].
    if (m_syn)
        m_places.push_back({offset, size});
    return Outcome::Entry;
}

StardictSource::Outcome StardictSource::readSynEntry(SourceEntry &entry) {
    if (m_syn->need(1) == 0)
        return Outcome::End;
    const qint64 number = ++m_synEntries;
    auto skip = [&](const QString &reason) {
        m_skipped.skip(m_synPath, "entry", number, reason);
        return Outcome::Skipped;
    };
    bool tooLong = false;
    const qsizetype zero = wordEnd(*m_syn, tooLong);
    if (zero < 0) {
        m_syn->skipToEnd();
        return skip(tooLong ? QStringLiteral("no zero byte ends the synonym within %1 KiB; the rest of the "
                                             "file is not read")
                                  .arg(kMaxWordBytes / 1024)
                            : QStringLiteral("the synonym has no ending zero byte at the end of the file"));
    }
    // The entry number has 4 bytes whatever idxoffsetbits says.
    const qsizetype entryBytes = zero + 1 + 4;
    if (m_syn->need(entryBytes) < entryBytes) {
        m_syn->skipToEnd();
        return skip(QStringLiteral("the file ends inside the synonym's entry number"));
    }
    const QByteArray word(m_syn->data(), zero);
    const quint64 index = bigEndian(m_syn->data() + zero + 1, 4);
    m_syn->skip(entryBytes);

    QString fault = wordFault(word);
    if (!fault.isEmpty())
        return skip(fault);
    // The number in the file counts from 0, the messages from 1: index 5 is reported as entry 6.
    if (index >= m_places.size())
        return skip(QStringLiteral("it points to entry %1 of %2, which has %3")
                        .arg(index + 1)
                        .arg(fileName(m_idxPath))
                        .arg(m_places.size()));
    const Place place = m_places[std::size_t(index)];
    // Tells the user the real cause; read as a size, the sign would be reported as an impossibly
    // long article.
    if (place.size == std::numeric_limits<quint64>::max())
        return skip(QStringLiteral("entry %1 of %2, which it points to, was skipped")
                        .arg(index + 1)
                        .arg(fileName(m_idxPath)));
    std::optional<QByteArray> text = article(place.offset, place.size, fault);
    if (!text)
        return skip(fault);
    entry.headword = word;
    entry.article = std::move(*text);
    // Synonyms are numbered on after the index: with 1000 .idx entries, the third synonym gets
    // 1003, so no two entries share a number.
    entry.line = m_idxEntries + number;
    fault = entryFault(entry, TextOrigin::Bytes, m_options.keepInvalidUtf8);
    if (!fault.isEmpty())
        return skip(fault);
    return Outcome::Entry;
}

std::optional<QByteArray> StardictSource::article(quint64 offset, quint64 size, QString &fault) {
    // This must come first: it bounds `size`, so that the subtraction below cannot wrap and the
    // cast to qint64 loses nothing.
    if (size > kMaxArticleBytes) {
        fault = QStringLiteral("an article of %1 bytes (this reader takes up to %2 MiB)")
                    .arg(size)
                    .arg(kMaxArticleBytes >> 20);
        return std::nullopt;
    }
    const qint64 dictSize = m_dict->size();
    // The first test keeps offset + size from overflowing, as a damaged 64-bit offset could make
    // it. A negative dictSize means the size is not known yet; then only the short read below
    // shows that the article runs past the end.
    const bool pastEnd = offset > quint64(std::numeric_limits<qint64>::max()) - size ||
                         (dictSize >= 0 && offset + size > quint64(dictSize));
    QByteArray data;
    if (!pastEnd)
        data = m_dict->read(qint64(offset), qint64(size));
    if (pastEnd || quint64(data.size()) < size) {
        fault = QStringLiteral("its article (offset %1, %2 bytes) reaches past the end of %3")
                    .arg(offset)
                    .arg(size)
                    .arg(fileName(m_dictPath));
        return std::nullopt;
    }
    return articleText(data, fault);
}

// Damage in the layout gives nullopt and a reason. An article made only of pictures or sounds is
// no damage: it gives an empty text, and the entry is kept.
std::optional<QByteArray> StardictSource::articleText(QByteArrayView data, QString &fault) {
    // Synonyms read their articles again: their fields are counted once, with the .idx entry.
    const bool counting = m_stage == Stage::Idx;
    struct Part {
        char kind;
        QByteArray text;
    };
    std::vector<Part> parts;
    auto take = [&](char kind, QByteArrayView field) {
        if (!stardictKindIsText(kind)) {
            // The case of the letter picks the counter, and so the note in which the field
            // appears.
            if (counting)
                ++(isLowerCase(kind) ? m_otherFields : m_binaryFields);
            return;
        }
        // This matters for the last field of a sequence, which comes whole; the others were cut at
        // their zero byte before.
        const qsizetype zero = field.indexOf('\0'); // text ends at a zero byte, as StarDict reads it
        QByteArray part = stardictFieldText(kind, zero < 0 ? field : field.first(zero));
        // Empty fields are dropped, which spares the article blank lines and lets joinedFields
        // tell the first part by `out` being empty.
        if (!part.isEmpty())
            parts.push_back({kind, std::move(part)});
    };
    // A field at `at` of kind `kind`: a lower-case kind's text ends at a zero byte (or the data's end), an
    // upper-case kind's size comes first; the last field of a sametypesequence has neither.
    auto field = [&](char kind, qsizetype &at, bool last) -> bool {
        const QByteArrayView rest = data.sliced(at);
        if (last) {
            take(kind, rest);
            at = data.size();
        } else if (isLowerCase(kind)) {
            const qsizetype zero = rest.indexOf('\0');
            take(kind, zero < 0 ? rest : rest.first(zero));
            // Steps over the zero byte too. Without one the field takes all that is left, and `at`
            // lands on the end of the data.
            at += zero < 0 ? rest.size() : zero + 1;
        } else {
            if (rest.size() < 4) {
                fault =
                    QStringLiteral("its article ends inside the size of a '%1' field").arg(QLatin1Char(kind));
                return false;
            }
            const quint64 size = bigEndian(rest.data(), 4);
            // Compared with what remains after the 4 size bytes, so nothing is added to an
            // unchecked number: with 10 bytes left, a size of 6 fits and 7 does not.
            if (size > quint64(rest.size() - 4)) {
                fault = QStringLiteral("a '%1' field of %2 bytes runs past the end of its article")
                            .arg(QLatin1Char(kind))
                            .arg(size);
                return false;
            }
            take(kind, rest.sliced(4, qsizetype(size)));
            at += 4 + qsizetype(size);
        }
        return true;
    };
    qsizetype at = 0;
    const QByteArray &sequence = m_info.sametypesequence;
    if (!sequence.isEmpty()) {
        // With the sequence "tm" and the bytes "abc", zero, "a cat", the t field takes "abc" and
        // moves `at` to 4; the m field, being last, takes "a cat" without needing a zero byte.
        for (qsizetype k = 0; k < sequence.size() && at <= data.size(); ++k) {
            if (at == data.size() && k < sequence.size() - 1)
                break; // the article ends early: the fields left are empty
            if (!field(sequence.at(k), at, k == sequence.size() - 1))
                return std::nullopt;
        }
    } else {
        // Without a sequence each field is led by its kind letter, and no field counts as last:
        // even the final one is read by its zero byte or its size.
        while (at < data.size()) {
            const char kind = data.at(at);
            // A wrong byte here means that the fields have slipped out of step, so the whole
            // article is refused rather than read from a guessed position.
            if (!isAsciiLetter(kind)) {
                fault = QStringLiteral("byte %1 of its article is not the letter of a field's kind").arg(at);
                return std::nullopt;
            }
            ++at;
            if (!field(kind, at, false))
                return std::nullopt;
        }
    }
    return joinedFields(parts);
}

void StardictSource::finishIdx() {
    // Needed before size() below, which for a gzip file is known only after its end has been read.
    m_idx->skipToEnd();
    const QString ifo = fileName(m_ifoPath);
    const qint64 size = m_idx->file().size();
    // Wrong totals are only noted, even in strict mode: the entries themselves were read without
    // relying on them.
    if (size != m_info.idxfilesize)
        m_countNotes << QStringLiteral("%1: idxfilesize says %2 bytes, %3 holds %4")
                            .arg(ifo)
                            .arg(m_info.idxfilesize)
                            .arg(fileName(m_idxPath))
                            .arg(size);
    // Skipped entries are included in this count, so leaving some out does not by itself cause a
    // mismatch.
    if (m_idxEntries != m_info.wordcount)
        m_countNotes << QStringLiteral("%1: wordcount says %2, %3 holds %4 entries")
                            .arg(ifo)
                            .arg(m_info.wordcount)
                            .arg(fileName(m_idxPath))
                            .arg(m_idxEntries);
}

void StardictSource::finishSyn() {
    m_syn->skipToEnd();
    // A negative synwordcount means the .ifo had no such line, which gets its own wording. Without
    // a .syn this function does not run, and a stated count goes unremarked.
    if (m_synEntries != m_info.synwordcount)
        m_countNotes << (m_info.synwordcount < 0
                             ? QStringLiteral("%1: no synwordcount for the %2 synonyms of %3")
                                   .arg(fileName(m_ifoPath))
                                   .arg(m_synEntries)
                                   .arg(fileName(m_synPath))
                             : QStringLiteral("%1: synwordcount says %2, %3 holds %4 synonyms")
                                   .arg(fileName(m_ifoPath))
                                   .arg(m_info.synwordcount)
                                   .arg(fileName(m_synPath))
                                   .arg(m_synEntries));
}

} // namespace store
