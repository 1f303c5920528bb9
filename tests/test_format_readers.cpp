// The readers of whole dictionaries from other programs: gzip and dictzip files read at any offset, StarDict
// (.ifo, .idx or .idx.gz, .dict or .dict.dz, .syn) with the marked articles of its HTML, Pango and XDXF
// fields (hostile HTML among them), dictd (.index, .dict or .dict.dz), DSL compressed and with its
// abbreviations, and XDXF. Every dictionary here is written by the test itself, compressed with zlib, so that
// each shows one fault; the one check against Debian's dictzip reads what the real program wrote.
#include "formats/dictdsource.h"
#include "formats/dictzip.h"
#include "formats/dslsource.h"
#include "formats/sourceformat.h"
#include "formats/stardictsource.h"
#include "formats/xdxfsource.h"
#include "store/building/storebuilder.h"
#include "store/building/storecheck.h"
#include "store/building/storesources.h"
#include "store/core/articlemarkup.h"
#include "tests/support/scratchfiles.h"
#include "tests/support/storefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <bit>

#include <zlib.h>

namespace {

// Wraps the bytes without copying them, so the QByteArray must outlive the view. Passing the size
// keeps any zero bytes inside the text.
std::string_view view(const QByteArray &bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// "headword|article" for each entry, or "error: <message>" after the entries read before an error. A marked
// article gives its plain text (the tests of the marks read the articles themselves).
QStringList readAll(store::EntrySource &source) {
    QStringList out;
    try {
        // open() sits inside the try, so a source refused at the start gives a list of one item,
        // its error. The tests of refused files rely on that size of 1.
        source.open();
        store::SourceEntry entry;
        while (source.next(entry))
            out << QString::fromUtf8(
                entry.headword + '|' +
                (store::markup::isMarked(view(entry.article))
                     ? QByteArray::fromStdString(store::markup::plainText(view(entry.article)))
                     : entry.article));
    } catch (const store::SourceError &e) {
        out << QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    return out;
}

// The gzip form of `text`, as gzip writes it: one member with a header and trailer.
QByteArray gzip(const QByteArray &text) {
    z_stream s{};
    // Adding 16 to the window bits of 15 asks zlib for a gzip wrapper, so header, CRC and length
    // need no hand work here.
    if (deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    // deflateBound() needs the initialised stream to know its settings. It gives an upper limit
    // for one Z_FINISH call, so a single deflate() must end the stream and any other status is
    // fatal.
    QByteArray out(int(deflateBound(&s, uLong(text.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate");
    out.truncate(int(s.total_out));
    deflateEnd(&s);
    return out;
}

// Appends the low `bytes` bytes of the value, lowest first: 0x1234 in 2 bytes becomes 34 12.
// Higher bytes are dropped silently, so a value for a two-byte field has to stay below 65536.
// `bytes` may be at most 4, the width of the value.
void putLittleEndian(QByteArray &out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i) & 0xFF);
}

// The dictzip form of `text`: chunks of `chunkLength` bytes, each deflated after a full flush, and their
// compressed sizes in the header's "RA" subfield, as dictzip writes them.
QByteArray dictzip(const QByteArray &text, int chunkLength) {
    z_stream s{};
    // Negative window bits give raw deflate data with no wrapper; the header with its chunk table
    // and the trailer are put around it by hand below.
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    QList<QByteArray> chunks;
    // One stream runs through all the chunks. With a chunk length of 64, a text of 130 bytes is
    // cut at 0, 64 and 128, and only the third piece satisfies at + 64 >= 130. The text must not
    // be empty, or there would be no final block.
    for (qsizetype at = 0; at < text.size(); at += chunkLength) {
        const QByteArray in = text.mid(at, chunkLength);
        const bool last = at + chunkLength >= text.size();
        // deflateBound() allows for a stream finished in one call, not for the marker a flush
        // adds, hence the 64 bytes to spare.
        QByteArray out(int(deflateBound(&s, uLong(in.size())) + 64), Qt::Uninitialized);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        s.avail_in = uInt(in.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        // A full flush ends the output on a byte boundary and forgets the earlier text, so a
        // reader can start inflating at the next chunk. The last chunk ends the stream instead.
        const int status = deflate(&s, last ? Z_FINISH : Z_FULL_FLUSH);
        // Finishing must report the end of the stream, and a flush plain success. Input left over
        // would mean that the chunk is incomplete.
        if (status != (last ? Z_STREAM_END : Z_OK) || s.avail_in != 0)
            qFatal("deflate of a chunk");
        // total_out adds up over the whole stream, so the size of this one chunk comes from the
        // room left in its own buffer.
        out.truncate(out.size() - int(s.avail_out));
        chunks << out;
    }
    deflateEnd(&s);
    // The subfield is its two-letter name, a length, then a version of 1, the chunk length, the
    // chunk count and one size per chunk, each number in two bytes. Three chunks give a length of
    // 6 + 2 * 3 = 12. The sizes must be known first, so the chunks are compressed before the
    // header is made.
    QByteArray extra = "RA";
    putLittleEndian(extra, quint32(6 + 2 * chunks.size()), 2);
    putLittleEndian(extra, 1, 2);
    putLittleEndian(extra, quint32(chunkLength), 2);
    putLittleEndian(extra, quint32(chunks.size()), 2);
    for (const QByteArray &chunk : chunks)
        putLittleEndian(extra, quint32(chunk.size()), 2);
    // The length of 10 is given because the header contains zero bytes. It holds the gzip magic,
    // method 8 for deflate and the flag 4, which announces the extra field that follows.
    QByteArray out("\x1f\x8b\x08\x04\0\0\0\0\x02\x03", 10);
    putLittleEndian(out, quint32(extra.size()), 2);
    out += extra;
    for (const QByteArray &chunk : chunks)
        out += chunk;
    putLittleEndian(
        out, quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size()))), 4);
    putLittleEndian(out, quint32(text.size()), 4);
    return out;
}

// Where the first chunk size sits in dictzip()'s header.
constexpr int kFirstChunkSizeAt = 10 + 2 + 4 + 6;

// Text in which every place differs from its neighbours, so a range read from the wrong place shows.
QByteArray numberedText(int lines) {
    // The second number runs 0, 919, 838, 757 as i goes up, so neighbouring lines differ in more
    // than their counter. The product fits an int up to i = 271181, above the 150000 lines used at
    // most.
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + " слово " + QByteArray::number(i * 7919 % 1000) + '\n';
    return text;
}

QByteArray bigEndian(quint64 value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(value >> (8 * i) & 0xFF);
    return out;
}

// One .idx entry: the word, a zero byte, the offset in 4 or 8 bytes and the size in 4. "alpha"
// with a 32-bit offset takes 5 + 1 + 4 + 4 = 14 bytes.
QByteArray idxRecord(const QByteArray &word, quint64 offset, quint64 size, int offsetBits = 32) {
    return word + '\0' + bigEndian(offset, offsetBits / 8) + bigEndian(size, 4);
}

// A StarDict dictionary of the given words and their articles' bytes, the .dict holding them in order.
struct Stardict {
    QByteArrayList words;
    QByteArrayList data;
    // The kinds of the fields in an article, the same for all entries. Left empty, the key is
    // missing from the .ifo, and the data must carry a kind letter before each field.
    QByteArray sameTypeSequence = "m";
    int offsetBits = 32;
    bool idxGz = false;
    bool dictDz = false;
    int chunkLength = 16;
    QByteArrayList synonyms; // "word=index"
    // Lets a case add extra or damaged entries. These bytes count in idxfilesize but not in the
    // default wordcount, so a case that adds an entry also sets wordcount.
    QByteArray idxTail;      // raw bytes after the entries
    qint64 wordcount = -1;   // -1: as many as words
    QByteArray version = "2.4.2";

    QString write(Files &files, const QString &base = QStringLiteral("dict")) const {
        QByteArray dict, idx;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The offset is the length of the .dict so far, so the record must be made before the
            // article is appended. The three sample articles of 13, 22 and 25 bytes land at 0, 13
            // and 35, in a .dict of 60 bytes.
            idx += idxRecord(words.at(i), quint64(dict.size()), quint64(data.at(i).size()), offsetBits);
            dict += data.at(i);
        }
        // Appended before the .ifo text is made, so idxfilesize covers the tail. That size is the
        // plain one even where the .idx is then gzipped.
        idx += idxTail;
        QByteArray ifo = "StarDict's dict ifo file\nversion=" + version + "\nbookname=Test\nwordcount=" +
                         QByteArray::number(wordcount < 0 ? words.size() : wordcount) +
                         "\nidxfilesize=" + QByteArray::number(idx.size()) + '\n';
        if (offsetBits == 64)
            ifo += "idxoffsetbits=64\n";
        if (!sameTypeSequence.isEmpty())
            ifo += "sametypesequence=" + sameTypeSequence + '\n';
        if (!synonyms.isEmpty()) {
            ifo += "synwordcount=" + QByteArray::number(synonyms.size()) + '\n';
            QByteArray syn;
            for (const QByteArray &s : synonyms) {
                // The word stands before "=", so it cannot contain one itself. The number after it
                // counts the .idx entries from 0: "gamma=2" points at the third.
                const QList<QByteArray> parts = s.split('=');
                syn += parts.at(0) + '\0' + bigEndian(parts.at(1).toUInt(), 4);
            }
            files.write(base + QStringLiteral(".syn"), syn);
        }
        files.write(base + (idxGz ? QStringLiteral(".idx.gz") : QStringLiteral(".idx")),
                    idxGz ? gzip(idx) : idx);
        files.write(base + (dictDz ? QStringLiteral(".dict.dz") : QStringLiteral(".dict")),
                    dictDz ? dictzip(dict, chunkLength) : dict);
        return files.write(base + QStringLiteral(".ifo"), ifo);
    }
};

// The three-entry dictionary most cases vary.

QByteArray utf16(const QString &text, bool littleEndian) {
    QByteArray out;
    // The byte order mark goes through the same loop as the text and so comes out in the order
    // chosen: FF FE for little-endian, FE FF for big-endian.
    for (const QChar c : QChar(0xFEFF) + text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

const QString kDslHeader =
    QStringLiteral("#NAME \"Test\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n");

// The entries of a DSL file as "headword|marked article" with the marker shown as "^B", and the notes.
QStringList readMarked(const QString &path, QStringList *notes = nullptr, bool strict = false) {
    // The format comes from the file name, so the path must have an ending that
    // sourceFormatOfFile() knows; the optional it returns is dereferenced directly. The second
    // option is the strict mode.
    const auto source =
        store::makeEntrySource(*store::sourceFormatOfFile(path), path, store::SourceOptions{false, strict});
    QStringList out;
    try {
        source->open();
        store::SourceEntry entry;
        while (source->next(entry))
            out << QString::fromUtf8(entry.headword + '|' + entry.article)
                       .replace(QChar(0x02), QStringLiteral("^B"));
    } catch (const store::SourceError &e) {
        out << QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    if (notes)
        *notes = source->notes();
    return out;
}
} // namespace

// QTest columns and QFETCH need the type known to the meta-type system. The macro has to stand at
// global scope after the full definition, so the unnamed namespace is closed before it and opened
// again.
Q_DECLARE_METATYPE(Stardict)

namespace {

// The Cyrillic word keeps character and byte counts apart. With 32-bit offsets the .idx records
// take 14, 13 and 19 bytes, 46 in all.
Stardict threeEntries() {
    Stardict d;
    d.words = {"alpha", "beta", "гамма"};
    d.data = {"first article", "second, longer article", "третья статья"};
    return d;
}

// A field of a binary kind is the letter, the size in 4 big-endian bytes and the data. It has no
// ending zero byte, as the size tells where it stops.
QByteArray binaryField(char kind, const QByteArray &bytes) {
    return kind + bigEndian(quint64(bytes.size()), 4) + bytes;
}

// A dictd database: .index lines for the given words (and dictfmt's own entries first), .dict holding
// their bodies.
struct Dictd {
    QList<QPair<QByteArray, QByteArray>> entries; // headword, body
    bool dz = false;
    QByteArray indexTail;

    // Writes a number in dictd's base 64, highest digit first and without padding: 100 gives 36
    // and then 1, so "Bk". The do loop makes 0 come out as "A" instead of an empty field. The
    // value must not be negative, as the remainder is used as an index.
    static QByteArray number(qint64 value) {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        QByteArray out;
        do {
            out.prepend(digits[value % 64]);
            value /= 64;
        } while (value > 0);
        return out;
    }

    // Returns the path of the .index, which is what a source is opened with. The tail comes last,
    // so its first line has the number of entries plus one.
    QString write(Files &files) const {
        QByteArray dict, index;
        for (const auto &[word, body] : entries) {
            index += word + '\t' + number(dict.size()) + '\t' + number(body.size()) + '\n';
            dict += body;
        }
        index += indexTail;
        files.write(dz ? QStringLiteral("db.dict.dz") : QStringLiteral("db.dict"),
                    dz ? dictzip(dict, 32) : dict);
        return files.write(QStringLiteral("db.index"), index);
    }
};

Dictd sampleDictd() {
    Dictd d;
    d.entries = {{"00-database-short", "00-database-short\n     Test Tajik-Russian\n"},
                 {"00-database-url", "00-database-url\n     https://example.org/\n"},
                 {"00databaseutf8", "00databaseutf8\n"},
                 {"китоб", "китоб\n   книга\n"},
                 {"об", "об\n   вода\n   (в песне) \"об\"\n"},
                 {"об", "об\n   второе значение\n"}};
    return d;
}

} // namespace

// The slots that read dictionaries write them with the builders above, run a reader over them and
// compare entries, notes or the error. Slots ending in _data supply the rows for the slot of the
// same name. Plain text is compared through readAll(), marks through readMarked() or the articles
// themselves. The order goes from compressed files through StarDict, dictd, DSL and XDXF to an
// import into a store. No slot depends on another, as the files belong to an object local to the
// test.
class TestFormatReaders : public QObject {
    Q_OBJECT
private slots:
    void compressedRanges_data();
    void compressedRanges();
    void gzipReadsBackwards();
    void gzipGoesBackFromCheckpoints_data();
    void gzipGoesBackFromCheckpoints();
    void damagedCompressedFiles_data();
    void damagedCompressedFiles();
    void readsWhatDictzipWrote();
    void stardict_data();
    void stardict();
    void stardictProgress();
    void stardictDamaged_data();
    void stardictDamaged();
    void notesListTheFirstPlaces();
    void ifoKeys();
    void ifoRefused_data();
    void ifoRefused();
    void stardictWithoutItsFiles();
    void fieldText_data();
    void fieldText();
    void fieldMarkup_data();
    void fieldMarkup();
    void hostileHtml_data();
    void hostileHtml();
    void stardictMarkedArticles();
    void dictd_data();
    void dictd();
    void dictdOriginalWords();
    void dictdWithoutItsDict();
    void dictdDamaged_data();
    void dictdDamaged();
    void dictdNumbers_data();
    void dictdNumbers();
    void formatsByName();
    void compressedDsl_data();
    void compressedDsl();
    void dslAbbreviations_data();
    void dslAbbreviations();
    void strictReachesTheDslReader();
    void xdxf_data();
    void xdxf();
    void xdxfNames_data();
    void xdxfNames();
    void importedIntoAStore();
};

// The numbers are chosen for chunks of 64 bytes: 60 to 70 crosses the boundary at 64, 5 to 705
// touches chunks 0 to 11, and 128 to 192 is exactly the third chunk. Negative values stand for
// places near the end, since the text is made only in the test itself.
void TestFormatReaders::compressedRanges_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    for (const char *kind : {"plain", "gzip", "dictzip"}) {
        QTest::addRow("%s: the start", kind) << kind << qint64(0) << qint64(10);
        QTest::addRow("%s: across a chunk boundary", kind) << kind << qint64(60) << qint64(10);
        QTest::addRow("%s: over many chunks", kind) << kind << qint64(5) << qint64(700);
        QTest::addRow("%s: a whole chunk exactly", kind) << kind << qint64(128) << qint64(64);
        QTest::addRow("%s: up to the end", kind) << kind << qint64(-20) << qint64(20);
        QTest::addRow("%s: past the end", kind) << kind << qint64(-5) << qint64(100);
        QTest::addRow("%s: at the end", kind) << kind << qint64(0) << qint64(-1);
    }
}

// Whatever the form, a range reads the same bytes; offsets below zero count from the end, a length below
// zero starts the read at the end.
void TestFormatReaders::compressedRanges() {
    QFETCH(QString, kind);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    const QByteArray text = numberedText(80);
    Files files;
    // The file is called text.dz in all three forms, so the kind checked below can only come from
    // the bytes.
    const QByteArray bytes = kind == u"plain" ? text : kind == u"gzip" ? gzip(text) : dictzip(text, 64);
    store::CompressedFile file(files.write(QStringLiteral("text.dz"), bytes));
    QCOMPARE(int(file.kind()), kind == u"plain"  ? int(store::CompressedFile::Kind::Plain)
                               : kind == u"gzip" ? int(store::CompressedFile::Kind::Gzip)
                                                 : int(store::CompressedFile::Kind::Dictzip));
    if (kind == u"dictzip") {
        QCOMPARE(file.size(), qint64(text.size()));
        // Rounding up counts a partly filled last chunk: 130 bytes would give 193 / 64 = 3.
        QCOMPARE(file.chunkCount(), int((text.size() + 63) / 64));
    }
    if (length < 0) {
        offset = text.size();
        length = 10;
    } else if (offset < 0) {
        offset += text.size();
    }
    QCOMPARE(file.read(offset, length), text.mid(offset, length));
    // Again from the chunks or window kept.
    QCOMPARE(file.read(offset, length), text.mid(offset, length));
}

// A gzip stream has no table of places, so reading near the end and then near the start forces the
// reader to go back. The order of the reads is the test: end, start, end, start.
void TestFormatReaders::gzipReadsBackwards() {
    const QByteArray text = numberedText(20000); // several inflate blocks
    Files files;
    store::CompressedFile file(files.write(QStringLiteral("text.gz"), gzip(text)));
    QCOMPARE(file.size(), qint64(-1));
    QCOMPARE(file.read(text.size() - 100, 100), text.right(100));
    QCOMPARE(file.read(3, 50), text.mid(3, 50));
    QCOMPARE(file.read(text.size() - 10, 100), text.right(10));
    QCOMPARE(file.size(), qint64(text.size())); // known once the end has been reached
    QCOMPARE(file.read(0, 5), text.left(5));
    QCOMPARE(file.size(), qint64(text.size())); // and kept when a read goes back
}

void TestFormatReaders::gzipGoesBackFromCheckpoints_data() {
    QTest::addColumn<qint64>("secondMember"); // where a second gzip member begins; 0 for one member
    QTest::newRow("one member") << qint64(0);
    QTest::newRow("two members") << qint64(2500000);
}

// Megabytes in, reads far back resume inflating at a noted place with the text before it; a resumed stream
// that reaches the end of its member goes on into the next.
void TestFormatReaders::gzipGoesBackFromCheckpoints() {
    QFETCH(qint64, secondMember);
    const QByteArray text = numberedText(150000);
    // Guards the fixed offsets below: the furthest of them reads up to 3003000, which has to lie
    // inside the text.
    QVERIFY(text.size() > 3500000);
    Files files;
    // Gzip members may simply follow one another, and the inflated texts join. The cut may fall
    // within a Cyrillic letter, which is fine as only bytes are compared.
    const QByteArray bytes =
        secondMember > 0 ? gzip(text.left(secondMember)) + gzip(text.mid(secondMember)) : gzip(text);
    store::CompressedFile file(files.write(QStringLiteral("big.gz"), bytes));
    const qint64 end = text.size();
    // The first read goes almost to the end, so the places behind it have been passed once. The
    // rest jump back and forth instead of going on from the last place. 2499990 with 3000 bytes
    // takes 10 from the first of two members and 2990 from the second.
    for (const qint64 offset : {end - 100, qint64(1500000), qint64(3000000), qint64(10), qint64(2499990),
                                qint64(1100003), end - 5000, qint64(2200000), qint64(2999999)}) {
        QCOMPARE(file.read(offset, 3000), text.mid(offset, 3000));
    }
    QCOMPARE(file.read(end - 10, 100), text.right(10));
    QCOMPARE(file.size(), end);
}

void TestFormatReaders::damagedCompressedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray text = numberedText(40);
    const QByteArray dz = dictzip(text, 64);
    // The 30 bytes lost are the 8-byte trailer and 22 bytes of compressed data, so the sizes in
    // the table add up to more than the file holds.
    QTest::newRow("dictzip cut short") << dz.left(dz.size() - 30) << "chunk table points past the end";
    QByteArray pointsPast = dz;
    pointsPast[kFirstChunkSizeAt + 1] = char(0x7f); // the first chunk claims 32 KiB
    QTest::newRow("chunk table pointing past the file") << pointsPast << "chunk table points past the end";
    QByteArray corrupt = dz;
    // The first chunk's first block header made "final, of the reserved type 3", which nothing inflates.
    corrupt[12 + quint8(dz.at(10)) + quint8(dz.at(11)) * 256] = char(0xFF);
    QTest::newRow("dictzip data corrupt") << corrupt << "corrupt dictzip chunk 1 of";
    QByteArray sizes = dz;
    sizes[kFirstChunkSizeAt] = char(sizes[kFirstChunkSizeAt] - 1); // chunks shifted by a byte
    QTest::newRow("chunk sizes off by one") << sizes << "corrupt dictzip chunk";
    QByteArray table = dz;
    // The count follows the 10-byte gzip header, the 2-byte extra length, 4 bytes of subfield name
    // and length, and 4 of version and chunk length. 200 chunks would need 400 bytes of sizes.
    table[10 + 2 + 4 + 4] = char(200); // the chunk count: more than the subfield holds
    QTest::newRow("chunk table longer than its field") << table << "does not fit its";
    // 14 bytes end just after the subfield's name, short of the extra length already announced.
    QTest::newRow("gzip header cut short") << dz.left(14) << "bad gzip header";
    QByteArray method = dz;
    method[2] = 7;
    QTest::newRow("not deflate") << method << "compression method 7";
    const QByteArray gz = gzip(text);
    QTest::newRow("gzip cut short") << gz.left(gz.size() / 2) << "ends early";
    QByteArray gzCorrupt = gz;
    // The trailer is 4 bytes of CRC and then 4 of length, so the sixth byte from the end belongs
    // to the CRC. The data before it inflates correctly, and only the check against the trailer
    // can find the damage.
    gzCorrupt[gz.size() - 6] = char(~gzCorrupt[gz.size() - 6]); // the trailer's size
    QTest::newRow("gzip trailer wrong") << gzCorrupt << "corrupt compressed data";
}

// A damaged file is an error naming it, at open or at the read that meets the damage; never a crash or bytes
// read from outside it.
void TestFormatReaders::damagedCompressedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Files files;
    const QString path = files.write(QStringLiteral("damaged.dz"), bytes);
    QString message;
    try {
        store::CompressedFile file(path);
        // 1 MiB is more than the whole text, so the read goes through all the chunks, or up to the
        // gzip trailer. The bytes are not compared; the exception is what counts.
        file.read(0, 1 << 20);
    } catch (const store::SourceError &e) {
        message = QString::fromUtf8(e.what());
    }
    // Without an exception the message stays empty and this check fails, so a damaged file that is
    // read quietly is caught too.
    QVERIFY2(message.startsWith(path + u':'), qPrintable(message));
    QVERIFY2(message.contains(error), qPrintable(message));
}

void TestFormatReaders::readsWhatDictzipWrote() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dictzip"));
    if (program.isEmpty())
        QSKIP("dictzip is not installed (Debian package dictzip)");
    QByteArray text;
    for (int i = 0; text.size() < 300000; ++i) // about five of dictzip's chunks
        text += numberedText(1).replace("line 0", "entry " + QByteArray::number(i));
    Files files;
    const QString path = files.write(QStringLiteral("peer.dict"), text);
    QProcess process;
    // -k keeps the original file; the compressed one is written next to it with .dz added to the
    // name.
    process.start(program, {QStringLiteral("-k"), path});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    store::CompressedFile file(path + QStringLiteral(".dz"));
    QCOMPARE(int(file.kind()), int(store::CompressedFile::Kind::Dictzip));
    QVERIFY2(file.chunkCount() > 2, "the test text spans several chunks");
    QCOMPARE(file.size(), qint64(text.size()));
    // The length is taken from the file, since it is the program's choice. chunk - 7 with 40 bytes
    // crosses the first boundary, and the read 30 bytes before the end asks for 10 too many.
    const qint64 chunk = file.chunkLength();
    for (const qint64 offset : {qint64(0), chunk - 7, 2 * chunk + 1, qint64(text.size()) - 30, qint64(12345)})
        QCOMPARE(file.read(offset, 40), text.mid(offset, 40));
    QCOMPARE(file.read(0, text.size()), text);
}

void TestFormatReaders::stardict_data() {
    QTest::addColumn<Stardict>("dictionary");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("notes");
    const QStringList three = {"alpha|first article", "beta|second, longer article", "гамма|третья статья"};

    QTest::newRow("32-bit offsets") << threeEntries() << three << QStringList();
    Stardict wide = threeEntries();
    // 64-bit offsets go with version 3.0.0; with 2.4.2 the .ifo would be refused.
    wide.version = "3.0.0";
    wide.offsetBits = 64;
    QTest::newRow("64-bit offsets") << wide << three << QStringList();
    Stardict gz = threeEntries();
    gz.idxGz = true;
    QTest::newRow(".idx.gz") << gz << three << QStringList();
    Stardict dz = threeEntries();
    dz.dictDz = true; // 16-byte chunks: every article straddles a boundary
    QTest::newRow(".dict.dz of several chunks") << dz << three << QStringList();
    Stardict both = wide;
    both.idxGz = both.dictDz = true;
    QTest::newRow("64-bit, .idx.gz and .dict.dz") << both << three << QStringList();

    Stardict syn = threeEntries();
    syn.dictDz = true;
    // Synonyms come after all the words, in .syn order, each with the article of the entry it
    // points to. Entry 0 has two of them, so its article is returned three times.
    syn.synonyms = {"альфа=0", "gamma=2", "а=0"};
    QTest::newRow(".syn") << syn
                          << three +
                                 QStringList{"альфа|first article", "gamma|третья статья", "а|first article"}
                          << QStringList();

    Stardict tm;
    tm.sameTypeSequence = "tm";
    tm.words = {"китоб", "об"};
    // The lengths are given because the literals contain a zero byte: 5 + 1 + 10 = 16 and 1 + 8 =
    // 9. That byte ends the t field; the last field of the sequence has none, as the article ends
    // with it. The second entry has an empty t, which must leave no blank line.
    tm.data = {QByteArray("kitob\0книга", 16), QByteArray("\0вода", 9)};
    QTest::newRow("sametypesequence tm")
        << tm << QStringList{"китоб|kitob\nкнига", "об|вода"} << QStringList();
    Stardict mx;
    mx.sameTypeSequence = "mx";
    mx.words = {"dast"};
    mx.data = {QByteArray("рука") + '\0' + "<k>dast</k>\n<tr>dast</tr> &amp; <kref>даст</kref>"};
    QTest::newRow("sametypesequence mx")
        << mx << QStringList{"dast|рука\ndast\ndast & даст"} << QStringList();

    Stardict typed;
    // Without a sequence the first letter of each field is its kind: "ma word" is an m field with
    // the text "a word". Text fields end in a zero byte, and binary ones carry their size instead.
    typed.sameTypeSequence.clear();
    typed.words = {"sound", "picture"};
    typed.data = {QByteArray("ma word") + '\0' + binaryField('W', "RIFF....WAVE") + QByteArray("tsaund") +
                      '\0',
                  binaryField('P', QByteArray("\x89PNG\0\0", 6)) + QByteArray("hкартинка<br>снизу") + '\0'};
    QTest::newRow("per-entry kinds, binary left out")
        << typed << QStringList{"sound|a word\nsaund", "picture|картинка\nснизу"}
        << QStringList{"dict.dict: 2 sounds, pictures and other binary fields left out"};

    Stardict html;
    html.sameTypeSequence = "h";
    html.words = {"дил"};
    // Line ends and runs of spaces in the source fold to one space, block tags start new lines and
    // the comment disappears. &#1078; and &#x436; are the same letter in decimal and hexadecimal.
    html.data = {
        "<div class=\"a\"><b>дил</b> <i>n.</i></div>\n<p>сердце;   душа</p><p>a &lt;b&gt; &#1078;&#x436;"
        "</p><!-- note -->"};
    QTest::newRow("h article, tags stripped")
        << html << QStringList{"дил|дил n.\nсердце; душа\na <b> жж"} << QStringList();
}

void TestFormatReaders::stardict() {
    QFETCH(Stardict, dictionary);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, notes);
    Files files;
    store::StardictSource source(dictionary.write(files), {});
    QCOMPARE(readAll(source), expected);
    QCOMPARE(source.notes(), notes);
    QCOMPARE(source.info().bookname, QStringLiteral("Test"));
    QCOMPARE(source.bytesRead(), source.totalBytes());
}

// The progress an import shows before it opens the source is on the same scale as after: for a gzipped .idx
// that is the .ifo's idxfilesize, not the compressed file's size.
void TestFormatReaders::stardictProgress() {
    Stardict d = threeEntries();
    d.idxGz = true;
    d.synonyms = {"x=1"};
    Files files;
    const std::unique_ptr<store::EntrySource> source =
        store::makeEntrySource(store::SourceFormat::Stardict, d.write(files), false);
    const qint64 before = source->totalBytes();
    QCOMPARE(readAll(*source).size(), 4);
    QCOMPARE(source->totalBytes(), before);
    QCOMPARE(source->bytesRead(), before);
    // Each record adds a zero byte, a 4-byte offset and a 4-byte size to its word, 46 bytes for
    // the three. The .syn adds 6, for "x", a zero byte and a 4-byte index, so the total is 52.
    qint64 idxSize = 0;
    for (const QByteArray &word : d.words)
        idxSize += word.size() + 1 + 4 + 4;
    QCOMPARE(before, QFileInfo(files.path(QStringLiteral("dict.syn"))).size() + idxSize);
}

void TestFormatReaders::stardictDamaged_data() {
    QTest::addColumn<Stardict>("dictionary");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("strictError");
    const QStringList three = {"alpha|first article", "beta|second, longer article", "гамма|третья статья"};

    // The .dict holds 60 bytes. The offset of 40 lies inside it and only offset plus size, 140,
    // does not, so checking the offset alone would not be enough. wordcount is raised to 4 to stay
    // in step with the .idx, leaving one fault in the case.
    Stardict past = threeEntries();
    past.dictDz = true;
    past.idxTail = idxRecord("far", 40, 100);
    past.wordcount = 4;
    QTest::newRow("offset past the .dict")
        << past << three
        << "dict.idx: entry 4: its article (offset 40, 100 bytes) reaches past the end of "
           "dict.dict.dz (skipped)"
        << "dict.idx: entry 4: its article";
    Stardict unterminated = threeEntries();
    unterminated.idxTail = "tail";
    unterminated.wordcount = 4;
    QTest::newRow("word without its zero byte at the end")
        << unterminated << three << "dict.idx: entry 4: the word has no ending zero byte"
        << "dict.idx: entry 4:";
    Stardict cut = threeEntries();
    // The record of 3 + 1 + 4 + 4 = 12 bytes loses two, so the word is complete but its size is
    // not.
    cut.idxTail = idxRecord("cut", 0, 5).chopped(2);
    cut.wordcount = 4;
    QTest::newRow("entry cut short at the end") << cut << three << "dict.idx: entry 4: the file ends inside"
                                                << "dict.idx: entry 4:";
    Stardict empty = threeEntries();
    empty.words[1] = "";
    QTest::newRow("empty word") << empty << QStringList{three.at(0), three.at(2)}
                                << "dict.idx: entry 2: empty word (skipped)"
                                << "dict.idx: entry 2: empty word";
    Stardict invalid = threeEntries();
    invalid.words[0] = "\xff\xfe";
    QTest::newRow("invalid UTF-8") << invalid << three.mid(1)
                                   << "dict.idx: entry 1: headword is not valid UTF-8"
                                   << "dict.idx: entry 1: headword is not valid UTF-8";
    Stardict fields = threeEntries();
    fields.sameTypeSequence.clear();
    // The P field announces 3 bytes and only 2 are left in its article, so the size has to be
    // compared with the article's end before it is used.
    fields.data = {QByteArray("mfirst article") + '\0', QByteArray("msecond, longer article") + '\0',
                   binaryField('P', "png").chopped(1)};
    QTest::newRow("binary field past its article")
        << fields << three.mid(0, 2) << "dict.idx: entry 3: a 'P' field of 3 bytes runs past"
        << "entry 3: a 'P'";
    Stardict synonym = threeEntries();
    // The index 7 counts from 0 while messages count from 1, hence entry 8. The good synonym
    // before it must still be read.
    synonym.synonyms = {"ok=1", "lost=7"};
    QTest::newRow("synonym pointing past the .idx")
        << synonym << three + QStringList{"ok|second, longer article"}
        << "dict.syn: entry 2: it points to entry 8 of dict.idx, which has 3 (skipped)"
        << "dict.syn: entry 2:";
}

// By default a bad entry is left out, the rest read and the place listed; strictly the first one stops the
// reading with the file and entry named.
void TestFormatReaders::stardictDamaged() {
    QFETCH(Stardict, dictionary);
    QFETCH(QStringList, expected);
    QFETCH(QString, note);
    QFETCH(QString, strictError);
    Files files;
    const QString ifo = dictionary.write(files);
    store::StardictSource mended(ifo, {});
    QCOMPARE(readAll(mended), expected);
    QCOMPARE(mended.entriesSkipped(), qint64(1));
    QVERIFY2(mended.notes().join(u'\n').contains(note), qPrintable(mended.notes().join(u'\n')));

    store::StardictSource strict(ifo, {false, true});
    // The error is the last item, after the entries read before the fault. The path is compared
    // only up to "dict.", because the fault may be in the .idx or the .syn.
    const QStringList refused = readAll(strict);
    QVERIFY2(refused.last().startsWith(QStringLiteral("error: ") + files.path(QStringLiteral("dict."))),
             qPrintable(refused.last()));
    QVERIFY2(refused.last().contains(strictError), qPrintable(refused.last()));
}

// A dictionary broken throughout gives a report of bounded length that still says how much was left out.
void TestFormatReaders::notesListTheFirstPlaces() {
    Stardict d = threeEntries();
    // Offset 1000 is far past the 60 bytes of the .dict, so all 25 records are bad. They are
    // entries 4 to 28.
    for (int i = 0; i < 25; ++i)
        d.idxTail += idxRecord("bad" + QByteArray::number(i), 1000, 1);
    d.wordcount = 28;
    Files files;
    store::StardictSource source(d.write(files), {});
    QCOMPARE(readAll(source).size(), 3);
    const QStringList notes = source.notes();
    QCOMPARE(notes.size(), store::SkippedEntries::kListed + 1);
    QVERIFY2(notes.first().startsWith(u"dict.idx: entry 4: "), qPrintable(notes.first()));
    // Entries 4 to 23 are listed one by one, 20 of them, and the remaining 5 are summed up in the
    // last note.
    QVERIFY2(notes.at(store::SkippedEntries::kListed - 1).startsWith(u"dict.idx: entry 23: "),
             qPrintable(notes.join(u'\n')));
    QCOMPARE(notes.last(), QStringLiteral("5 more bad entries skipped (25 in all)"));
}

void TestFormatReaders::ifoKeys() {
    Files files;
    const QString ifo = threeEntries().write(files);
    // Overwrites the .ifo just written, leaving the .idx and .dict in place. The text has a byte
    // order mark, CRLF line ends, spaces around a value and an unknown key, all of which must be
    // accepted without a note. An idxfilesize of 46 is the true size: 14 + 13 + 19.
    files.write(
        QStringLiteral("dict.ifo"),
        "\xEF\xBB\xBFStarDict's dict ifo file\r\nversion=3.0.0\r\nbookname= Тоҷикӣ-русӣ \r\nwordcount=3\r\n"
        "synwordcount=0\r\nidxfilesize=46\r\nidxoffsetbits=32\r\nsametypesequence=m\r\nauthor=A. Muallif\r\n"
        "email=a@example.org\r\nwebsite=https://example.org/\r\ndescription=one<br>two = three\r\n"
        "date=2024.01.02\r\ndicttype=wordnet\r\nunknownkey=ignored\r\n");
    store::StardictSource source(ifo, {});
    QCOMPARE(readAll(source).size(), 3);
    const store::StardictInfo &info = source.info();
    QCOMPARE(info.version, QStringLiteral("3.0.0"));
    QCOMPARE(info.bookname, QStringLiteral("Тоҷикӣ-русӣ"));
    QCOMPARE(info.wordcount, qint64(3));
    QCOMPARE(info.synwordcount, qint64(0));
    QCOMPARE(info.idxfilesize, qint64(46));
    QCOMPARE(info.idxoffsetbits, 32);
    QCOMPARE(info.sametypesequence, QByteArray("m"));
    QCOMPARE(info.author, QStringLiteral("A. Muallif"));
    QCOMPARE(info.email, QStringLiteral("a@example.org"));
    QCOMPARE(info.website, QStringLiteral("https://example.org/"));
    // Only the first "=" of a line separates key and value, so the second one stays in the text,
    // and the br tag is kept as written.
    QCOMPARE(info.description, QStringLiteral("one<br>two = three"));
    QCOMPARE(info.date, QStringLiteral("2024.01.02"));
    QCOMPARE(info.dicttype, QStringLiteral("wordnet"));
    QVERIFY2(source.notes().isEmpty(), qPrintable(source.notes().join(u'\n')));
}

void TestFormatReaders::ifoRefused_data() {
    QTest::addColumn<QByteArray>("ifo");
    QTest::addColumn<QString>("error");
    const QByteArray good =
        "StarDict's dict ifo file\nversion=2.4.2\nbookname=T\nwordcount=3\nidxfilesize=54\n";
    // mid(25) drops the good first line together with its line end, 25 bytes in all.
    QTest::newRow("first line") << QByteArray("StarDict dict ifo\n") + good.mid(25) << "not a StarDict .ifo";
    QTest::newRow("empty file") << QByteArray() << "not a StarDict .ifo";
    QTest::newRow("version") << QByteArray(good).replace("2.4.2", "2.4.8") << "version=2.4.8";
    QTest::newRow("no version") << QByteArray(good).replace("version=2.4.2\n", "") << "no version";
    QTest::newRow("64-bit offsets in 2.4.2") << good + "idxoffsetbits=64\n"
                                             << "idxoffsetbits=64 needs version=3.0.0";
    // The version is raised too, since with 2.4.2 the fault could be the version and not the
    // number 48.
    QTest::newRow("offset bits") << QByteArray(good).replace("2.4.2", "3.0.0") + "idxoffsetbits=48\n"
                                 << "idxoffsetbits=48";
    QTest::newRow("no bookname") << QByteArray(good).replace("bookname=T\n", "") << "no bookname";
    QTest::newRow("word count") << QByteArray(good).replace("wordcount=3", "wordcount=three")
                                << "wordcount=three";
    QTest::newRow("no idxfilesize") << QByteArray(good).replace("idxfilesize=54\n", "") << "no idxfilesize";
    QTest::newRow("sametypesequence") << good + "sametypesequence=m1\n"
                                      << "sametypesequence=m1";
}

void TestFormatReaders::ifoRefused() {
    QFETCH(QByteArray, ifo);
    QFETCH(QString, error);
    Files files;
    const QString path = threeEntries().write(files);
    files.write(QStringLiteral("dict.ifo"), ifo);
    store::StardictSource source(path, {});
    const QStringList read = readAll(source);
    QCOMPARE(read.size(), 1);
    QVERIFY2(read.first().startsWith(QStringLiteral("error: ") + path + u':'), qPrintable(read.first()));
    QVERIFY2(read.first().contains(error), qPrintable(read.first()));
}

void TestFormatReaders::stardictWithoutItsFiles() {
    for (const QString &missing : {QStringLiteral("dict.dict"), QStringLiteral("dict.idx")}) {
        // A fresh set of files for each round, so that the second round lacks only its own file.
        Files files;
        const QString ifo = threeEntries().write(files);
        QVERIFY(QFile::remove(files.path(missing)));
        store::StardictSource source(ifo, {});
        const QStringList read = readAll(source);
        QCOMPARE(read.size(), 1);
        QVERIFY2(read.first().contains(QStringLiteral("neither %1 nor ").arg(files.path(missing))),
                 qPrintable(read.first()));
        QVERIFY2(read.first().contains(u"is beside it"), qPrintable(read.first()));
    }
}

void TestFormatReaders::fieldText_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("m as it is") << 'm' << QByteArray("a <b>&amp;\n b") << QByteArray("a <b>&amp;\n b");
    QTest::newRow("l UTF-8") << 'l' << QByteArray("сухан") << QByteArray("сухан");
    QTest::newRow("h tags and entities")
        << 'h' << QByteArray("<B>x</B>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;") << QByteArray("x<>&\"'AB");
    QTest::newRow("h line breaks") << 'h' << QByteArray("one<br>two<br/>three<BR />four</p>five")
                                   << QByteArray("one\ntwo\nthree\nfour\nfive");
    // Spaces, tabs and line ends fold to one space, and those next to a break or at either end
    // vanish.
    QTest::newRow("h source line ends are spaces")
        << 'h' << QByteArray("  a\n  b\t\tc  <br>  d ") << QByteArray("a b c\nd");
    QTest::newRow("h common named entities")
        << 'h' << QByteArray("a&nbsp;b &ndash; &mdash; &laquo;c&raquo;&hellip;")
        << QByteArray("a\u00A0b – — «c»…");
    // Zero, a surrogate, a number past the last Unicode character, an unknown name and a bare
    // ampersand name no character, so the text stays as written instead of being lost or turned
    // into a broken letter.
    QTest::newRow("h entity naming no character") << 'h' << QByteArray("&#0;&#xD800;&#99999999;&bogus;&")
                                                  << QByteArray("&#0;&#xD800;&#99999999;&bogus;&");
    // A space or a digit after the sign makes it plain text, not the start of a tag.
    QTest::newRow("h a lone <") << 'h' << QByteArray("1 < 2 and <3") << QByteArray("1 < 2 and <3");
    QTest::newRow("h tag never closed") << 'h' << QByteArray("a <b c") << QByteArray("a <b c");
    QTest::newRow("h comment") << 'h' << QByteArray("a<!-- <br> -->b") << QByteArray("ab");
    QTest::newRow("g keeps line ends")
        << 'g' << QByteArray("<span foreground=\"red\">a</span>\nb") << QByteArray("a\nb");
    QTest::newRow("x") << 'x' << QByteArray("<k>об</k>\n<dtrn>вода</dtrn>") << QByteArray("об\nвода");
    QTest::newRow("binary kind") << 'W' << QByteArray("RIFF") << QByteArray();
    QTest::newRow("WordNet data") << 'n' << QByteArray("data") << QByteArray();
}

void TestFormatReaders::fieldText() {
    QFETCH(char, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    // HTML, Pango and XDXF are marked now; their plain text is what the field gave before it had marks.
    const QByteArray field = store::stardictFieldText(kind, bytes);
    // Of the kinds in the table only h, g and x give marked text, and not when the result is
    // empty. For the others plainText() must hand the bytes back unchanged.
    QCOMPARE(store::markup::isMarked(view(field)), QByteArrayView("hgx").contains(kind) && !text.isEmpty());
    QCOMPARE(QByteArray::fromStdString(store::markup::plainText(view(field))), text);
}

void TestFormatReaders::fieldMarkup_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("marked"); // after the marker
    QTest::newRow("h emphasis") << 'h'
                                << QByteArray("<b>a</b> <i>b</i> <u>c</u> <STRONG>d</STRONG> <em>e</em>")
                                << "[b]a[/b] [i]b[/i] [u]c[/u] [b]d[/b] [i]e[/i]";
    // Colours are reduced to the names of the palette: #008000 becomes green and navy becomes
    // blue. Black and an unknown name give no mark, and the text stays. Bold goes outside colour
    // even though the style attribute lists the colour first.
    QTest::newRow("h colours onto the palette")
        << 'h'
        << QByteArray("<font color=\"red\">a</font> <font color=\"#008000\">b</font> "
                      "<span style=\"color: navy; font-weight: bold\">c</span> <font color=black>d</font> "
                      "<font color=\"bogus\">e</font>")
        << "[c=red]a[/c] [c=green]b[/c] [b][c=blue]c[/c][/b] d e";
    QTest::newRow("h a link to a headword, and one elsewhere")
        << 'h' << QByteArray("<a href=\"bword://об\">вода</a> и <a href=\"http://x/y\">сайт</a>")
        << "[ref=об]вода[/ref] и сайт";
    QTest::newRow("h abbreviation with its title")
        << 'h' << QByteArray("<abbr title=\"noun\">n.</abbr> book") << "[lbl=noun]n.[/lbl] book";
    QTest::newRow("h blocks and lists")
        << 'h' << QByteArray("<p>a</p><ul><li>b</li><li>c</li></ul>d<br>e") << "a\nb\nc\nd\ne";
    QTest::newRow("h table cells are text")
        << 'h' << QByteArray("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>") << "a b\nc";
    // Brackets and backslashes from the dictionary are escaped, or they would be read back as
    // marks.
    QTest::newRow("h the markup's own brackets are text")
        << 'h' << QByteArray("[b]a\\b[/b]") << "\\[b\\]a\\\\b\\[/b\\]";
    QTest::newRow("g span and line ends")
        << 'g' << QByteArray("<span foreground=\"blue\" weight=\"bold\">a</span>\n<i>b</i>")
        << "[b][c=blue]a[/c][/b]\n[i]b[/i]";
    // An abr without a title gets its own text as the label. darkred falls to red, a c without a
    // colour becomes green, and a kref becomes a ref with no target written.
    QTest::newRow("x elements")
        << 'x'
        << QByteArray("<k>об</k>\n<tr>ob</tr> <abr>сущ.</abr> <c c=\"darkred\">вода</c>\n<ex>оби хунук</ex> "
                      "<co>разг.</co> <kref>дарё</kref> <c>зелёный</c>")
        << "[b]об[/b]\n[t]ob[/t] [lbl=сущ.]сущ.[/lbl] [c=red]вода[/c]\n[ex]оби хунук[/ex] [com]разг.[/com] "
           "[ref]дарё[/ref] [c=green]зелёный[/c]";
    QTest::newRow("x blockquote and def")
        << 'x' << QByteArray("a<blockquote>b</blockquote><def>c</def>d") << "a\nb\nc\nd";
}

void TestFormatReaders::fieldMarkup() {
    QFETCH(char, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, marked);
    QCOMPARE(QString::fromUtf8(store::stardictFieldText(kind, bytes)),
             QChar(store::markup::kMarker) + marked);
}

void TestFormatReaders::hostileHtml_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArrayList>("absent"); // from the whole article, marks and all
    QTest::newRow("script") << QByteArray("<script>alert(1)</script>ok") << "ok"
                            << QByteArrayList{"alert", "script"};
    // Inside a script nothing is markup: the comparison sign and the b tags in the string are
    // skipped until the closing tag, which may have capitals and a space.
    QTest::newRow("script in capitals, markup inside")
        << QByteArray("a<SCRIPT type=x>if (a<b) document.write('<b>x</b>')</SCRIPT >b") << "ab"
        << QByteArrayList{"document", "write"};
    // With no closing tag the rest of the text counts as script and is dropped.
    QTest::newRow("script never closed") << QByteArray("a<script>alert(1)") << "a" << QByteArrayList{"alert"};
    QTest::newRow("style") << QByteArray("<style>b { color: red }</style>ok") << "ok"
                           << QByteArrayList{"color", "[c"};
    QTest::newRow("picture") << QByteArray("<img src=\"http://x/y.png\" alt=\"pic\">ok") << "ok"
                             << QByteArrayList{"http", "png"};
    QTest::newRow("link to a file") << QByteArray("<a href=\"file:///etc/passwd\">x</a>") << "x"
                                    << QByteArrayList{"passwd", "file:", "[ref"};
    QTest::newRow("link to a script")
        << QByteArray("<a href=\"javascript:alert(1)\" onclick=\"evil()\">x</a>") << "x"
        << QByteArrayList{"javascript", "evil", "[ref"};
    QTest::newRow("frame") << QByteArray("<iframe src=\"http://evil/\">inner</iframe>") << "inner"
                           << QByteArrayList{"evil", "iframe"};
    QTest::newRow("object") << QByteArray(
                                   "<object data=\"http://x/o.swf\"><param name=m value=\"http://x/o.swf\">"
                                   "fallback</object>")
                            << "fallback" << QByteArrayList{"http", "swf"};
    QByteArray cells = "<table><tr>";
    QString cellText;
    for (int i = 0; i < 10000; ++i) {
        cells += "<td>c" + QByteArray::number(i) + "</td>";
        cellText += (i ? QStringLiteral(" c") : QStringLiteral("c")) + QString::number(i);
    }
    QTest::newRow("10,000 table cells") << cells + "</tr></table>" << cellText << QByteArrayList{"td"};
    // Bold inside bold changes nothing, so one mark is enough; writing one for each tag would give
    // 100,000 nested marks.
    QTest::newRow("100,000 nested <b>")
        << QByteArray("<b>").repeated(100000) + "x" + QByteArray("</b>").repeated(100000) << "x"
        << QByteArrayList{"[b][b]"};
    QTest::newRow("100,000 nested elements never closed")
        << QByteArray("<span><font color=red><i>").repeated(100000) + "x"
        << "x" << QByteArrayList{"[i][i]"};
    // End tags with nothing open close nothing, and the long run of them gives a single line
    // break.
    QTest::newRow("100,000 stray end tags") << "a" + QByteArray("</b></div>").repeated(100000) + "b"
                                            << "a\nb" << QByteArrayList{};
}

void TestFormatReaders::hostileHtml() {
    QFETCH(QByteArray, html);
    QFETCH(QString, plain);
    QFETCH(QByteArrayList, absent);
    const QByteArray article = store::stardictFieldText('h', html);
    QVERIFY(store::markup::isMarked(view(article)));
    QCOMPARE(QString::fromStdString(store::markup::plainText(view(article))), plain);
    for (const QByteArray &text : absent)
        QVERIFY2(!article.contains(text), text.constData());
    // Nothing grows faster than the input: no tag is left open deeper than the markup allows.
    QVERIFY2(article.size() <= 2 * html.size() + 16, QByteArray::number(article.size()).constData());
    // Each style is one bit of span.styles, so the count of set bits is the number of styles on a
    // piece of text. That number must stay within 6 however deeply the input is nested.
    int depth = 0;
    for (const store::markup::Line &line : store::markup::parse(view(article)))
        for (const store::markup::Span &span : line.spans)
            depth = std::max(depth, std::popcount(span.styles));
    QVERIFY(depth <= 6);
}

void TestFormatReaders::stardictMarkedArticles() {
    Stardict d;
    d.sameTypeSequence.clear();
    d.words = {"китоб", "об", "скрипт"};
    d.data = {QByteArray("tkitob") + '\0' + "h<b>книга</b>" + '\0', QByteArray("mвода") + '\0',
              QByteArray("m[a]") + '\0' + "h<i>b</i>" + '\0'};
    Files files;
    store::StardictSource source(d.write(files), {});
    // The source is read directly, because readAll() would turn the marked articles into plain
    // text.
    source.open();
    QStringList articles;
    store::SourceEntry entry;
    while (source.next(entry))
        articles << QString::fromUtf8(entry.article);
    // A plain entry stays plain; beside a marked field, a plain one is escaped text and t a transcription.
    QCOMPARE(articles, (QStringList{"\x02[t]kitob[/t]\n[b]книга[/b]", "вода", "\x02\\[a\\]\n[i]b[/i]"}));
}

void TestFormatReaders::dictd_data() {
    QTest::addColumn<bool>("dz");
    QTest::newRow(".dict") << false;
    QTest::newRow(".dict.dz") << true;
}

// The database's own entries are not words; the short one names it. Articles are the stored bodies, headword
// line and all; a word given twice stays twice.
void TestFormatReaders::dictd() {
    QFETCH(bool, dz);
    Dictd d = sampleDictd();
    d.dz = dz;
    Files files;
    store::DictdSource source(d.write(files), {});
    QCOMPARE(readAll(source), (QStringList{"китоб|китоб\n   книга\n", "об|об\n   вода\n   (в песне) \"об\"\n",
                                           "об|об\n   второе значение\n"}));
    // The name is the body of 00-database-short without its headword line and indent.
    QCOMPARE(source.dictionaryName(), QStringLiteral("Test Tajik-Russian"));
    QVERIFY(source.notes().isEmpty());
    QCOMPARE(source.dictPath(), files.path(dz ? QStringLiteral("db.dict.dz") : QStringLiteral("db.dict")));
    QCOMPARE(source.bytesRead(), source.totalBytes());
}

// dictfmt --index-keep-orig writes the folded word first and the word as written fourth: the latter is the
// headword.
void TestFormatReaders::dictdOriginalWords() {
    Dictd d;
    d.entries = {{"kitob", "Kitob\n   book\n"}};
    // The numbers are A = 0 and I = 8, so this entry's article is the first 8 bytes of the body
    // already there: "Kitob", a line end and two spaces. The other line has three fields and keeps
    // its only word.
    d.indexTail = "dushanbe\tA\tI\tDushanbe\n";
    Files files;
    store::DictdSource source(d.write(files), {});
    QCOMPARE(readAll(source), (QStringList{"kitob|Kitob\n   book\n", "Dushanbe|Kitob\n  "}));
}

void TestFormatReaders::dictdWithoutItsDict() {
    Files files;
    const QString index = sampleDictd().write(files);
    QVERIFY(QFile::remove(files.path(QStringLiteral("db.dict"))));
    store::DictdSource source(index, {});
    const QStringList read = readAll(source);
    QCOMPARE(read.size(), 1);
    QVERIFY2(
        read.first().startsWith(
            QStringLiteral("error: %1: neither %2 nor ").arg(index, files.path(QStringLiteral("db.dict")))),
        qPrintable(read.first()));
}

void TestFormatReaders::dictdDamaged_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("note");
    QTest::newRow("bad base64 digit")
        << QByteArray("bad\tA!\tB\n") << "db.index: line 7: bad base64 digit '!'";
    // BAA is 1 * 64 * 64 = 4096, past the end of the small sample .dict. The next row uses the
    // same number as a length from offset 0.
    QTest::newRow("offset past the .dict")
        << QByteArray("far\tBAA\tB\n") << "db.index: line 7: its article (offset 4096, 1 bytes) reaches past";
    QTest::newRow("length past the .dict") << QByteArray("long\tA\tBAA\n") << "db.index: line 7: its article";
    QTest::newRow("two fields") << QByteArray("short\tA\n")
                                << "db.index: line 7: not headword, offset and length";
    // C0 AF is an overlong spelling of "/", which UTF-8 forbids, so the check must look at more
    // than the pattern of lead and following bytes.
    QTest::newRow("invalid UTF-8") << QByteArray("\xc0\xaf\tA\tB\n")
                                   << "db.index: line 7: headword is not valid";
}

void TestFormatReaders::dictdDamaged() {
    QFETCH(QByteArray, tail);
    QFETCH(QString, note);
    Dictd d = sampleDictd();
    d.indexTail = tail;
    Files files;
    const QString index = d.write(files);
    store::DictdSource mended(index, {});
    QCOMPARE(readAll(mended).size(), 3);
    QCOMPARE(mended.entriesSkipped(), qint64(1));
    QVERIFY2(mended.notes().join(u'\n').contains(note), qPrintable(mended.notes().join(u'\n')));

    store::DictdSource strict(index, {false, true});
    const QStringList refused = readAll(strict);
    // Three entries and then the error: the bad line is the last one, so strict reading still
    // delivers what stands before it.
    QCOMPARE(refused.size(), 4);
    QVERIFY2(refused.last().startsWith(QStringLiteral("error: ") + index + QStringLiteral(": line 7: ")),
             qPrintable(refused.last()));
}

void TestFormatReaders::dictdNumbers_data() {
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<qint64>("value");
    QTest::newRow("A") << QByteArray("A") << qint64(0);
    QTest::newRow("/") << QByteArray("/") << qint64(63);
    QTest::newRow("BA") << QByteArray("BA") << qint64(64);
    QTest::newRow("a+") << QByteArray("a+") << qint64(26 * 64 + 62);
    QTest::newRow("leading zeros") << QByteArray("AAAz") << qint64(51);
    // Eight digits of 6 bits each fill 48 bits. A ninth digit is refused for its length below,
    // even though the value would fit in 64 bits.
    QTest::newRow("largest") << QByteArray("////////") << (qint64(1) << 48) - 1;
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("bad digit") << QByteArray("B=") << qint64(-1);
    QTest::newRow("space") << QByteArray(" B") << qint64(-1);
    QTest::newRow("too long") << QByteArray("BAAAAAAAA") << qint64(-1);
}

void TestFormatReaders::dictdNumbers() {
    QFETCH(QByteArray, digits);
    QFETCH(qint64, value);
    // decodeDictdNumber() returns an empty optional for bad input. No valid number is negative, so
    // -1 can stand for that in the table.
    QCOMPARE(store::decodeDictdNumber(digits).value_or(-1), value);
}

void TestFormatReaders::formatsByName() {
    QVERIFY(store::sourceFormatOfFile(QStringLiteral("/x/freedict-tgk-rus.IFO")) ==
            store::SourceFormat::Stardict);
    QVERIFY(store::sourceFormatOfFile(QStringLiteral("/x/freedict-tgk-rus.index")) ==
            store::SourceFormat::Dictd);
    QVERIFY(store::sourceFormatOfFile(QStringLiteral("/x/LingvoUniversal.dsl.DZ")) ==
            store::SourceFormat::Dsl);
    // The .dict holds the articles only; a dictionary is opened through its .index or .ifo, so
    // this name gives no format.
    QVERIFY(!store::sourceFormatOfFile(QStringLiteral("/x/freedict-tgk-rus.dict.dz")));
    QVERIFY(!store::sourceFormatOfFile(QStringLiteral("/x/words.tsv.dz"))); // no reader inflates a TSV
    QVERIFY(store::sourceFormatOfFile(QStringLiteral("/x/tgk-rus.xdxf")) == store::SourceFormat::Xdxf);
    QVERIFY(store::sourceFormatOfFile(QStringLiteral("/x/tgk-rus.xdxf.dz")) == store::SourceFormat::Xdxf);
    QVERIFY(store::sourceFormatNamed(QStringLiteral("xdxf")) == store::SourceFormat::Xdxf);
    // The path is a mere placeholder: a source must be able to say its format without being
    // opened.
    QCOMPARE(QByteArray(
                 store::makeEntrySource(store::SourceFormat::Xdxf, QStringLiteral("x"), false)->formatName()),
             QByteArray("xdxf"));
    for (const auto format : {store::SourceFormat::Stardict, store::SourceFormat::Dictd}) {
        QVERIFY(store::sourceFormatNamed(QLatin1String(store::sourceFormatName(format))) == format);
        QVERIFY(store::formatRepeatsHeadwords(format));
        const auto source = store::makeEntrySource(format, QStringLiteral("x"), false);
        QCOMPARE(QByteArray(source->formatName()), QByteArray(store::sourceFormatName(format)));
    }
}

void TestFormatReaders::compressedDsl_data() {
    QTest::addColumn<QByteArray>("bytes"); // of dict.dsl.dz
    const QString text =
        kDslHeader + QStringLiteral("китоб\n [b]книга[/b]\n\nоб\n\tвода\n\t[ex]~и хунук[/ex]\n");
    // Chunks of 16 bytes hold 8 UTF-16 units, so lines run across chunks, and the byte order mark
    // is in the first one only.
    QTest::newRow("dictzip, UTF-16LE with BOM") << dictzip(utf16(text, true), 16);
    QTest::newRow("gzip, UTF-16BE with BOM") << gzip(utf16(text, false));
    QTest::newRow("gzip, UTF-8") << gzip(text.toUtf8());
    QTest::newRow("dictzip, UTF-8 with BOM") << dictzip("\xEF\xBB\xBF" + text.toUtf8(), 32);
    // The .dz name promises compression and the bytes have none, so the reader must go by the
    // content.
    QTest::newRow("not compressed after all") << text.toUtf8();
}

void TestFormatReaders::compressedDsl() {
    QFETCH(QByteArray, bytes);
    Files files;
    const QString path = files.write(QStringLiteral("dict.dsl.dz"), bytes);
    // The ~ stands for the headword, giving "оби" from "~и". The indent of the first article line
    // is dropped, while the line end and tab before the next one stay.
    QCOMPARE(readMarked(path), (QStringList{"китоб|^B[b]книга[/b]", "об|^Bвода\n\t[ex]оби хунук[/ex]"}));
}

void TestFormatReaders::dslAbbreviations_data() {
    QTest::addColumn<QString>("dictionary");    // file name
    QTest::addColumn<QString>("abbreviations"); // file name, "" for none
    QTest::addColumn<QByteArray>("abbreviationBytes");
    QTest::addColumn<QString>("article"); // of "китоб", "^B" the marker
    QTest::addColumn<QStringList>("notes");
    // Two headwords share a card, a full form runs over two lines and has markup of its own.
    const QString cards =
        kDslHeader + QStringLiteral("сущ.\nсуш.\n [i]имя[/i]\n существительное\n\nж.\n женский род\n");
    // The two lines of the full form are joined with a space, and its own tags are dropped from
    // the label.
    const QString known =
        QStringLiteral("^B[lbl=имя существительное]сущ.[/lbl] [lbl=женский род]ж.[/lbl] книга");
    QTest::newRow("beside a plain file, in UTF-16")
        << "dict.dsl"
        << "dict_abrv.dsl" << utf16(cards, true) << known << QStringList();
    QTest::newRow("compressed, beside a compressed file")
        << "dict.dsl.dz"
        << "dict_abrv.dsl.dz" << dictzip(cards.toUtf8(), 16) << known << QStringList();
    QTest::newRow("none") << "dict.dsl"
                          << "" << QByteArray() << "^B[lbl=сущ.]сущ.[/lbl] [lbl=ж.]ж.[/lbl] книга"
                          << QStringList();
    // The file belongs to a dictionary called other, so it must not be picked up for dict.
    QTest::newRow("another dictionary's") << "dict.dsl"
                                          << "other_abrv.dsl" << cards.toUtf8()
                                          << "^B[lbl=сущ.]сущ.[/lbl] [lbl=ж.]ж.[/lbl] книга" << QStringList();
    // A broken abbreviation file costs the full forms, not the dictionary: the entry is read as if
    // the file were absent, and a note gives the reason.
    QTest::newRow("not a DSL file")
        << "dict.dsl"
        << "dict_abrv.dsl" << QByteArray("сущ.\n имя\n") << "^B[lbl=сущ.]сущ.[/lbl] [lbl=ж.]ж.[/lbl] книга"
        << QStringList{"dict_abrv.dsl is not read (<dir>/dict_abrv.dsl:1: the header lacks "
                       "#NAME, #INDEX_LANGUAGE, #CONTENTS_LANGUAGE (a DSL file begins with "
                       "#NAME, #INDEX_LANGUAGE and #CONTENTS_LANGUAGE lines)): labels keep "
                       "their short form"};
}

void TestFormatReaders::dslAbbreviations() {
    QFETCH(QString, dictionary);
    QFETCH(QString, abbreviations);
    QFETCH(QByteArray, abbreviationBytes);
    QFETCH(QString, article);
    QFETCH(QStringList, notes);
    Files files;
    const QByteArray text = (kDslHeader + QStringLiteral("китоб\n [p]сущ.[/p] [p]ж.[/p] книга\n")).toUtf8();
    const QString path = files.write(dictionary, dictionary.endsWith(u".dz") ? dictzip(text, 16) : text);
    if (!abbreviations.isEmpty())
        files.write(abbreviations, abbreviationBytes);
    QStringList got;
    QCOMPARE(readMarked(path, &got), QStringList{QStringLiteral("китоб|") + article});
    // The directory is known only once the files are written, so the expected notes carry a
    // placeholder that is filled in here.
    for (QString &note : notes)
        note.replace(QStringLiteral("<dir>"), QFileInfo(path).absolutePath());
    QCOMPARE(got, notes);
}

void TestFormatReaders::strictReachesTheDslReader() {
    Files files;
    const QString path = files.write(QStringLiteral("dict.dsl"),
                                     (kDslHeader + QStringLiteral("китоб\n [foo]книга\n")).toUtf8());
    const auto mended =
        store::makeEntrySource(store::SourceFormat::Dsl, path, store::SourceOptions{false, false});
    const auto strict =
        store::makeEntrySource(store::SourceFormat::Dsl, path, store::SourceOptions{false, true});
    QCOMPARE(readAll(*mended), QStringList{QStringLiteral("китоб|[foo]книга")});
    QCOMPARE(readAll(*strict),
             QStringList{QStringLiteral("error: ") + path +
                         QStringLiteral(":6: unknown tag [foo] (a bracket is written \\[)")});
}

namespace {
const QByteArray kXdxfStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE xdxf SYSTEM \"xdxf_strict.dtd\">\n"
                              "<xdxf lang_from=\"TGK\" lang_to=\"RUS\" format=\"visual\">\n"
                              "<full_name>Тоҷикӣ–русӣ</full_name>\n<description>test</description>\n";
} // namespace

void TestFormatReaders::xdxf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QStringList>("entries"); // "^B" the marker; the last may be "error: <dir>/..."
    QTest::addColumn<QStringList>("notes");
    const QByteArray articles =
        kXdxfStart + "<ar><k>об</k><k>обҳо</k>\n<tr>ob</tr> <abr>сущ.</abr> вода\n"            // lines 6, 7
                     "<ex>оби хунук</ex> <co>разг.</co> см. <kref>дарё</kref></ar>\n"          // line 8
                     "<ar><k>кит<opt>об</opt></k> <b>книга</b> &amp; <i>дафтар</i></ar>\n"     // line 9
                     "<ar>без ключа</ar>\n"                                                    // line 10
                     "<ar><k>дарё</k><def><c c=\"blue\">река</c></def><def>поток</def></ar>\n" // line 11
                     "</xdxf>\n";
    // Two keys in one article give two entries with the same text. An optional part gives the word
    // with it and then without it: китоб, then кит. The keys themselves are left out of the
    // article.
    const QStringList entries{
        "об|^B[t]ob[/t] [lbl=сущ.]сущ.[/lbl] вода\n[ex]оби хунук[/ex] [com]разг.[/com] см. [ref]дарё[/ref]",
        "обҳо|^B[t]ob[/t] [lbl=сущ.]сущ.[/lbl] вода\n[ex]оби хунук[/ex] [com]разг.[/com] см. [ref]дарё[/ref]",
        "китоб|^B[b]книга[/b] & [i]дафтар[/i]", "кит|^B[b]книга[/b] & [i]дафтар[/i]",
        "дарё|^B[c=blue]река[/c]\nпоток"};
    const QStringList keyless{"dict.xdxf: line 10: an article without a key <k> (skipped)"};
    QTest::newRow("keys, optional parts, markup") << "dict.xdxf" << articles << false << entries << keyless;
    // The note names the file as it is on disk, while the line number counts in the inflated text.
    QTest::newRow("gzipped") << "dict.xdxf.dz" << gzip(articles) << false << entries
                             << QStringList{"dict.xdxf.dz: line 10: an article without a key <k> (skipped)"};
    QTest::newRow("dictzipped") << "dict.xdxf.dz" << dictzip(articles, 64) << false << entries
                                << QStringList{
                                       "dict.xdxf.dz: line 10: an article without a key <k> (skipped)"};
    QTest::newRow("strictly, an article without a key stops it")
        << "dict.xdxf" << articles << true
        << entries.mid(0, 4) + QStringList{"error: <dir>/dict.xdxf: line 10: an article without a key <k>"}
        << QStringList();
    QTest::newRow("broken XML stops at its line")
        << "dict.xdxf"
        << kXdxfStart + "<ar><k>а</k>один</ar>\n<ar><k>б</k><b>два</i></ar>\n<ar><k>в</k>три</ar></xdxf>"
        << false
        << QStringList{"а|^Bодин",
                       "error: <dir>/dict.xdxf:7: broken XML: Opening and ending tag mismatch. (the "
                       "rest of the file is not read)"}
        << QStringList();
    // Without this error a truncated file would look like a short but complete dictionary.
    QTest::newRow("the file ends inside an article")
        << "dict.xdxf" << kXdxfStart + "<ar><k>а</k>один</ar>\n<ar><k>б</k>два" << false
        << QStringList{"а|^Bодин", "error: <dir>/dict.xdxf:7: the file ends inside the <ar> of line 7"}
        << QStringList();
    QTest::newRow("not XDXF")
        << "dict.xdxf" << QByteArray("<?xml version=\"1.0\"?>\n<html><ar><k>a</k></ar></html>") << false
        << QStringList{"error: <dir>/dict.xdxf:2: not an XDXF file: its root element is "
                       "<html>, not <xdxf>"}
        << QStringList();
    // The common entities turn into characters, while &frac12; stays as written. In the key a
    // no-break space becomes an ordinary one; in the article it is kept.
    QTest::newRow("entities a DTD would declare")
        << "dict.xdxf"
        << kXdxfStart + "<ar><k>а&nbsp;б</k>в&nbsp;г &mdash; &laquo;д&raquo; &frac12;</ar></xdxf>" << false
        << QStringList{"а б|^Bв\u00A0г — «д» &frac12;"} << QStringList();
    QTest::newRow("script, picture and sound give nothing")
        << "dict.xdxf"
        << kXdxfStart + "<ar><k>а</k><script>alert(1)</script><img "
                        "src=\"http://x/y.png\"/><rref>a.wav</rref>текст</ar></xdxf>"
        << false << QStringList{"а|^Bтекст"} << QStringList();
}

void TestFormatReaders::xdxf() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, strict);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, notes);
    Files files;
    const QString path = files.write(name, bytes);
    for (QString &entry : entries)
        entry.replace(QStringLiteral("<dir>"), QFileInfo(path).absolutePath());
    QStringList got;
    const QStringList read = readMarked(path, &got, strict);
    if (entries.last().startsWith(u"error: ")) {
        QCOMPARE(read.mid(0, read.size() - 1), entries.mid(0, entries.size() - 1));
        // An error is compared by its beginning only, so that further words of the message do not
        // matter.
        QVERIFY2(read.last().startsWith(entries.last()), qPrintable(read.last()));
    } else {
        QCOMPARE(read, entries);
    }
    QCOMPARE(got, notes);
}

void TestFormatReaders::xdxfNames_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("older: full_name") << kXdxfStart + "<ar><k>a</k>b</ar></xdxf>"
                                      << "Тоҷикӣ–русӣ";
    // full_title is taken although a title stands before it, and its runs of spaces and line ends
    // fold to one space.
    QTest::newRow("newer: meta_info and full_title")
        << QByteArray("<xdxf lang_from=\"TGK\" lang_to=\"RUS\" format=\"logical\" revision=\"033\">"
                      "<meta_info><title>T</title><full_title>Тоҷикӣ  ба\n русӣ</full_title></meta_info>"
                      "<lexicon><ar><k>a</k><def>b</def></ar></lexicon></xdxf>")
        << "Тоҷикӣ ба русӣ";
}

void TestFormatReaders::xdxfNames() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    Files files;
    store::XdxfSource source(files.write(QStringLiteral("d.xdxf"), bytes), {});
    QCOMPARE(readAll(source), QStringList{QStringLiteral("a|b")});
    QCOMPARE(source.dictionaryName(), name);
    QCOMPARE(source.languageFrom(), QStringLiteral("TGK"));
    QCOMPARE(source.languageTo(), QStringLiteral("RUS"));
    // The count covers the whole file, including what follows the last article.
    QCOMPARE(source.bytesRead(), bytes.size());
}

// Through the import as the tool and the window run it: a word given several entries is taken, and the store
// that results passes its own check with the formats recorded.
void TestFormatReaders::importedIntoAStore() {
    StoreFixture fx({{"старое", "статья"}}, {{"кӯҳна", "мақола"}});
    Stardict stardict = threeEntries();
    stardict.dictDz = true;
    stardict.synonyms = {"alpha=1"}; // the word again, for another article
    Files files;
    store::ImportOptions options;
    options.targetDirectory = fx.dbfPath();
    options.keyFile = fx.keyFile();
    options.existing = store::ExistingStore::Replace;
    store::addSourceFile(options, store::DictTable::TajikRussian, store::SourceFormat::Stardict,
                         stardict.write(files), false);
    store::addSourceFile(options, store::DictTable::RussianTajik, store::SourceFormat::Dictd,
                         sampleDictd().write(files), false);
    // The options are moved in and must not be used afterwards. The counts expected are three
    // words plus one synonym, and three dictd entries without the database's own.
    const store::ImportResult result = store::importStore(std::move(options));
    QCOMPARE(result.tajikRussianAdded, qint64(4));
    QCOMPARE(result.russianTajikAdded, qint64(3));

    store::SqlDatabase db = fx.openRaw();
    // The check counts a repeated headword as it does after a tabfile's repeated senses; nothing else.
    const QStringList problems = store::checkStore(db).problems;
    // One problem for each direction: alpha is there twice through the synonym, and об twice from
    // the dictd sample.
    QCOMPARE(problems.size(), 2);
    for (const QString &problem : problems)
        QVERIFY2(problem.contains(u"headword occurs more than once"), qPrintable(problem));
    const auto records = store::readSourceRecords(db);
    QVERIFY(records.has_value());
    QStringList formats;
    for (const store::SourceRecord &record : *records)
        formats << record.format;
    // The records come back in the order in which the sources were added.
    QCOMPARE(formats, (QStringList{"stardict", "dictd"}));
}

// These tests need no fonts or windows, so a core application object is enough and no display is
// required.
QTEST_GUILESS_MAIN(TestFormatReaders)
#include "test_format_readers.moc"
