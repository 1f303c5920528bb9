#include "formats/dictzip.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace store {

namespace {

// How much compressed input a gzip stream takes at a time, and how much it inflates at a time.
constexpr qsizetype kBlock = 64 * 1024;

// The compressed file as bytes at offsets: a file on disk or bytes in memory.
class Input {
public:
    Input(std::unique_ptr<QIODevice> device, const QString &name)
        : m_device(std::move(device)), m_name(name) {
        m_size = m_device->size();
    }

    qint64 size() const { return m_size; }

    // Up to `length` bytes at `offset`; fewer only at the end of the file.
    QByteArray readAt(qint64 offset, qint64 length) {
        if (offset < 0 || offset >= m_size || length <= 0)
            return {};
        const qint64 wanted = std::min(length, m_size - offset);
        QByteArray out(qsizetype(wanted), Qt::Uninitialized);
        if (!m_device->seek(offset))
            fail();
        qsizetype got = 0;
        while (got < out.size()) {
            const qint64 n = m_device->read(out.data() + got, out.size() - got);
            if (n < 0)
                fail();
            if (n == 0) // the file shrank while it was read
                break;
            got += qsizetype(n);
        }
        out.truncate(got);
        return out;
    }

    [[noreturn]] void fail() const {
        throw SourceError(QStringLiteral("%1: read error: %2").arg(m_name, m_device->errorString()));
    }

private:
    std::unique_ptr<QIODevice> m_device;
    QString m_name;
    qint64 m_size = 0;
};

// A zlib inflate stream that is ended however its owner leaves.
class InflateStream {
public:
    InflateStream(int windowBits, const QString &name) {
        if (inflateInit2(&m_stream, windowBits) != Z_OK)
            throw SourceError(QStringLiteral("%1: cannot start inflating (out of memory)").arg(name));
    }
    ~InflateStream() { inflateEnd(&m_stream); }
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;

    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream{};
};

quint16 littleEndian16(const QByteArray &bytes, qsizetype at) {
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at) {
    return quint32(littleEndian16(bytes, at)) | quint32(littleEndian16(bytes, at + 2)) << 16;
}

QString zlibReason(const z_stream &stream, int status) {
    if (stream.msg)
        return QString::fromLatin1(stream.msg);
    return QStringLiteral("zlib status %1").arg(status);
}

// The header fields this reader needs: where the compressed data begins and the dictzip chunk table.
struct GzipHeader {
    qint64 dataStart = 0;
    bool dictzip = false;
    int chunkLength = 0;
    std::vector<quint16> chunkSizes;
};

enum : int { kFlagText = 1, kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16 };

GzipHeader readGzipHeader(Input &input, const QString &name) {
    auto bad = [&name](const QString &reason) -> SourceError {
        return SourceError(QStringLiteral("%1: bad gzip header: %2").arg(name, reason));
    };
    const QString truncated = QStringLiteral("the file ends inside it (truncated?)");
    const QByteArray fixed = input.readAt(0, 10);
    if (fixed.size() < 10)
        throw bad(truncated);
    if (quint8(fixed.at(2)) != 8)
        throw bad(QStringLiteral("compression method %1 is not deflate").arg(quint8(fixed.at(2))));
    const int flags = quint8(fixed.at(3));
    if (flags & 0xE0)
        throw bad(QStringLiteral("reserved flags are set"));
    GzipHeader header;
    qint64 at = 10;
    if (flags & kFlagExtra) {
        const QByteArray lengthBytes = input.readAt(at, 2);
        if (lengthBytes.size() < 2)
            throw bad(truncated);
        const int length = littleEndian16(lengthBytes, 0);
        const QByteArray extra = input.readAt(at + 2, length);
        if (extra.size() < length)
            throw bad(truncated);
        at += 2 + length;
        qsizetype i = 0;
        while (i < extra.size()) {
            if (extra.size() - i < 4)
                throw bad(QStringLiteral("the extra field ends inside a subfield's heading"));
            const int fieldLength = littleEndian16(extra, i + 2);
            if (fieldLength > extra.size() - i - 4)
                throw bad(QStringLiteral("a subfield runs past the extra field"));
            if (extra.at(i) == 'R' && extra.at(i + 1) == 'A') {
                if (fieldLength < 6)
                    throw bad(QStringLiteral("the dictzip chunk table is too short"));
                const int version = littleEndian16(extra, i + 4);
                if (version != 1)
                    throw bad(QStringLiteral("dictzip chunk table version %1 is not 1").arg(version));
                header.chunkLength = littleEndian16(extra, i + 6);
                const int count = littleEndian16(extra, i + 8);
                if (fieldLength != 6 + 2 * count)
                    throw bad(QStringLiteral("a dictzip table of %1 chunks does not fit its %2 bytes")
                                  .arg(count)
                                  .arg(fieldLength));
                if (header.chunkLength == 0 && count > 0)
                    throw bad(QStringLiteral("dictzip chunks of length 0"));
                header.dictzip = true;
                header.chunkSizes.resize(std::size_t(count));
                for (int c = 0; c < count; ++c)
                    header.chunkSizes[std::size_t(c)] = littleEndian16(extra, i + 10 + 2 * c);
            }
            i += 4 + fieldLength;
        }
    }
    // The stored name and comment: text ended by a zero byte, of any length.
    for (const int flag : {kFlagName, kFlagComment}) {
        if (!(flags & flag))
            continue;
        for (;;) {
            const QByteArray block = input.readAt(at, 4096);
            if (block.isEmpty())
                throw bad(truncated);
            const qsizetype zero = block.indexOf('\0');
            if (zero >= 0) {
                at += zero + 1;
                break;
            }
            at += block.size();
        }
    }
    if (flags & kFlagHeaderCrc)
        at += 2;
    if (at > input.size())
        throw bad(truncated);
    header.dataStart = at;
    return header;
}

} // namespace

class CompressedFile::Body {
public:
    virtual ~Body() = default;
    virtual Kind kind() const = 0;
    virtual qint64 size() const = 0;
    virtual QByteArray read(qint64 offset, qint64 length) = 0;
    virtual int chunkLength() const { return 0; }
    virtual int chunkCount() const { return 0; }
};

namespace {

class PlainBody : public CompressedFile::Body {
public:
    explicit PlainBody(std::unique_ptr<Input> input) : m_input(std::move(input)) {}
    CompressedFile::Kind kind() const override { return CompressedFile::Kind::Plain; }
    qint64 size() const override { return m_input->size(); }
    QByteArray read(qint64 offset, qint64 length) override { return m_input->readAt(offset, length); }

private:
    std::unique_ptr<Input> m_input;
};

// Gzip without a chunk table: one inflate stream, front to back. Concatenated members are read on, as gunzip
// reads them. The last block inflated is kept, so that reads that follow each other closely, even a little
// backwards, inflate nothing twice.
//
// A read further back starts again from a checkpoint rather than from the start of the file: every so often
// (at a deflate block boundary of the first member) the inflater's place is noted with the 32 KiB of text
// before it, the most any later block can refer back to, so that inflating can resume there. The
// checkpoints thin out as the file grows, so they never hold more than kMaxCheckpoints windows.
class GzipBody : public CompressedFile::Body {
public:
    GzipBody(std::unique_ptr<Input> input, const QString &name)
        : m_input(std::move(input)), m_name(name), m_stream(kGzipWindowBits, name) {}

    CompressedFile::Kind kind() const override { return CompressedFile::Kind::Gzip; }
    qint64 size() const override { return m_size; }

    QByteArray read(qint64 offset, qint64 length) override {
        QByteArray out;
        if (offset < 0 || length <= 0)
            return out;
        if (offset < m_windowStart)
            goBackTo(offset);
        for (;;) {
            const qint64 at = offset + out.size();
            if (at >= m_windowStart && at < m_windowStart + m_window.size()) {
                const qint64 from = at - m_windowStart;
                const qint64 n = std::min<qint64>(length - out.size(), m_window.size() - from);
                out.append(m_window.constData() + from, qsizetype(n));
                if (out.size() == length)
                    return out;
                continue;
            }
            if (!advance())
                return out;
        }
    }

private:
    static constexpr int kGzipWindowBits = 15 + 16;
    static constexpr qsizetype kHistory = 32 * 1024; // how far back deflate refers
    static constexpr std::size_t kMaxCheckpoints = 256;

    struct Checkpoint {
        qint64 out = 0; // the uncompressed offset
        qint64 in = 0;  // the compressed offset of the first byte not yet taken
        int bits = 0;   // bits of the byte before `in` still to be taken
        QByteArray history;
    };

    // Back to the last checkpoint at or before `offset`, or to the start of the file.
    void goBackTo(qint64 offset) {
        auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                      [](qint64 at, const Checkpoint &c) { return at < c.out; });
        m_stream->avail_in = 0;
        m_finished = false;
        m_memberEnded = false;
        m_member = 0;
        m_previous.clear();
        m_window.clear();
        if (after == m_checkpoints.begin()) {
            inflateReset2(m_stream.get(), kGzipWindowBits);
            m_raw = false;
            m_inputAt = 0;
            m_windowStart = 0;
            return;
        }
        const Checkpoint &c = *std::prev(after);
        // The member's header is behind the checkpoint: what follows is raw deflate data.
        inflateReset2(m_stream.get(), -15);
        m_raw = true;
        if (c.bits > 0) {
            const QByteArray partial = m_input->readAt(c.in - 1, 1);
            if (partial.size() != 1)
                fail(Z_DATA_ERROR);
            inflatePrime(m_stream.get(), c.bits, quint8(partial.at(0)) >> (8 - c.bits));
        }
        inflateSetDictionary(m_stream.get(), reinterpret_cast<const Bytef *>(c.history.constData()),
                             uInt(c.history.size()));
        m_inputAt = c.in;
        m_windowStart = c.out;
        m_previous = c.history;
    }

    [[noreturn]] void fail(int status) {
        throw SourceError(QStringLiteral("%1: corrupt compressed data: %2")
                              .arg(m_name, zlibReason(*m_stream.get(), status)));
    }

    // At a block boundary of the first member, far enough from the last checkpoint: a new one.
    void noteCheckpoint() {
        const int type = m_stream->data_type;
        if (m_member != 0 || !(type & 128) || (type & 64))
            return;
        const qsizetype produced = kBlock - qsizetype(m_stream->avail_out);
        const qint64 out = m_windowStart + produced;
        if (out - (m_checkpoints.empty() ? 0 : m_checkpoints.back().out) < m_span)
            return;
        Checkpoint c;
        c.out = out;
        c.in = m_inputAt - qint64(m_stream->avail_in);
        c.bits = type & 7;
        // The 32 KiB before `out`: the end of the previous window and the start of this one.
        const qsizetype fromHere = std::min(produced, kHistory);
        const qsizetype fromBefore = std::min(kHistory - fromHere, m_previous.size());
        c.history =
            m_previous.right(fromBefore) + QByteArray(m_window.constData() + produced - fromHere, fromHere);
        m_checkpoints.push_back(std::move(c));
        if (m_checkpoints.size() == kMaxCheckpoints) { // keep every other one, twice as far apart
            std::vector<Checkpoint> kept;
            kept.reserve(kMaxCheckpoints);
            for (std::size_t i = 1; i < m_checkpoints.size(); i += 2)
                kept.push_back(std::move(m_checkpoints[i]));
            m_checkpoints = std::move(kept);
            m_span *= 2;
        }
    }

    // A raw stream resumed at a checkpoint has reached its member's end: past the gzip trailer, on to the
    // next member (if any) as gzip again.
    void leaveRawMember() {
        m_inputAt = m_inputAt - qint64(m_stream->avail_in) + 8;
        m_stream->avail_in = 0;
        inflateReset2(m_stream.get(), kGzipWindowBits);
        m_raw = false;
    }

    // Inflates the next block into the window; false at the end of the data.
    bool advance() {
        if (m_finished)
            return false;
        m_windowStart += m_window.size();
        std::swap(m_previous, m_window);
        m_window.resize(kBlock);
        m_stream->next_out = reinterpret_cast<Bytef *>(m_window.data());
        m_stream->avail_out = uInt(kBlock);
        while (m_stream->avail_out > 0) {
            if (m_stream->avail_in == 0) {
                QByteArray more = m_input->readAt(m_inputAt, kBlock);
                if (more.isEmpty()) {
                    if (!m_memberEnded)
                        throw SourceError(
                            QStringLiteral("%1: the compressed data ends early (truncated?)").arg(m_name));
                    m_finished = true;
                    m_size = m_windowStart + (kBlock - qsizetype(m_stream->avail_out));
                    break;
                }
                m_inputAt += more.size();
                m_in = std::move(more);
                m_stream->next_in = reinterpret_cast<Bytef *>(m_in.data());
                m_stream->avail_in = uInt(m_in.size());
            }
            if (m_memberEnded) { // more bytes after a member: the next member
                inflateReset(m_stream.get());
                m_memberEnded = false;
                ++m_member;
            }
            // Z_BLOCK stops at each block boundary, where a checkpoint may be noted.
            const int status = inflate(m_stream.get(), Z_BLOCK);
            if (status == Z_STREAM_END) {
                m_memberEnded = true;
                if (m_raw)
                    leaveRawMember();
            } else if (status != Z_OK && !(status == Z_BUF_ERROR && m_stream->avail_in == 0)) {
                fail(status);
            } else {
                noteCheckpoint();
            }
        }
        m_window.truncate(kBlock - qsizetype(m_stream->avail_out));
        return !m_window.isEmpty();
    }

    std::unique_ptr<Input> m_input;
    QString m_name;
    InflateStream m_stream;
    QByteArray m_in;
    qint64 m_inputAt = 0; // the compressed offset after the bytes given to the stream
    QByteArray m_window;
    QByteArray m_previous; // the window before m_window, for a checkpoint's history
    qint64 m_windowStart = 0;
    bool m_finished = false;
    bool m_memberEnded = false;
    bool m_raw = false; // resumed at a checkpoint: no gzip header or trailer handling of zlib's own
    int m_member = 0;
    qint64 m_size = -1; // known once the end has been reached, and kept when a read goes back
    std::vector<Checkpoint> m_checkpoints;
    qint64 m_span = qint64(256) << 10;
};

class DictzipBody : public CompressedFile::Body {
public:
    DictzipBody(std::unique_ptr<Input> input, const QString &name, const GzipHeader &header)
        : m_input(std::move(input)), m_name(name), m_stream(-15, name), m_chunkLength(header.chunkLength) {
        m_chunkStarts.reserve(header.chunkSizes.size() + 1);
        qint64 at = header.dataStart;
        m_chunkStarts.push_back(at);
        for (const quint16 size : header.chunkSizes) {
            at += size;
            m_chunkStarts.push_back(at);
        }
        // The gzip trailer follows the chunks: CRC-32 and the size modulo 4 GiB.
        if (at + 8 > m_input->size())
            throw SourceError(QStringLiteral("%1: the dictzip chunk table points past the end of the file "
                                             "(%2 bytes of chunks and trailer from byte %3, the file has %4; "
                                             "truncated?)")
                                  .arg(m_name)
                                  .arg(at + 8 - header.dataStart)
                                  .arg(header.dataStart)
                                  .arg(m_input->size()));
        const int count = chunkCount();
        if (count == 0) {
            m_size = 0;
        } else {
            // The last chunk may be short: its length is known only by inflating it.
            const qint64 lastLength = chunk(count - 1).size();
            m_size = qint64(count - 1) * m_chunkLength + lastLength;
        }
        // dictzip ends the deflate stream after the last chunk with an empty final block the table does not
        // count: the trailer is the file's last 8 bytes, not the 8 after the chunks.
        const quint32 trailerSize = littleEndian32(m_input->readAt(m_input->size() - 4, 4), 0);
        if (trailerSize != quint32(m_size))
            throw SourceError(QStringLiteral("%1: the chunks hold %2 bytes, the gzip trailer says %3")
                                  .arg(m_name)
                                  .arg(m_size)
                                  .arg(trailerSize));
    }

    CompressedFile::Kind kind() const override { return CompressedFile::Kind::Dictzip; }
    qint64 size() const override { return m_size; }
    int chunkLength() const override { return m_chunkLength; }
    int chunkCount() const override { return int(m_chunkStarts.size()) - 1; }

    QByteArray read(qint64 offset, qint64 length) override {
        QByteArray out;
        if (offset < 0 || length <= 0 || offset >= m_size)
            return out;
        const qint64 end = std::min(m_size, offset + std::min(length, m_size));
        out.reserve(qsizetype(end - offset));
        for (qint64 at = offset; at < end;) {
            const int index = int(at / m_chunkLength);
            const QByteArray &bytes = chunk(index);
            const qint64 from = at - qint64(index) * m_chunkLength;
            const qint64 n = std::min<qint64>(end - at, bytes.size() - from);
            if (n <= 0) // a chunk shorter than the size says; chunk() refuses that, so this is a guard
                break;
            out.append(bytes.constData() + from, qsizetype(n));
            at += n;
        }
        return out;
    }

private:
    // The inflated chunk; the last two are kept, as an article that straddles a boundary needs both.
    const QByteArray &chunk(int index) {
        for (Cached &cached : m_cache)
            if (cached.index == index)
                return cached.bytes;
        Cached &slot = m_cache[m_nextSlot];
        m_nextSlot = (m_nextSlot + 1) % m_cache.size();
        slot.index = -1;
        slot.bytes = inflateChunk(index);
        slot.index = index;
        return slot.bytes;
    }

    QByteArray inflateChunk(int index) {
        auto corrupt = [&](const QString &reason) {
            return SourceError(QStringLiteral("%1: corrupt dictzip chunk %2 of %3: %4")
                                   .arg(m_name)
                                   .arg(index + 1)
                                   .arg(chunkCount())
                                   .arg(reason));
        };
        const qint64 start = m_chunkStarts[std::size_t(index)];
        const qint64 compressed = m_chunkStarts[std::size_t(index) + 1] - start;
        QByteArray in = m_input->readAt(start, compressed);
        if (in.size() != compressed)
            throw corrupt(QStringLiteral("the file ends inside it"));
        // One byte more than a chunk may hold, to see a chunk that inflates to too much.
        QByteArray out(m_chunkLength + 1, Qt::Uninitialized);
        inflateReset(m_stream.get());
        m_stream->next_in = reinterpret_cast<Bytef *>(in.data());
        m_stream->avail_in = uInt(in.size());
        m_stream->next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream->avail_out = uInt(out.size());
        int status = Z_OK;
        while (status == Z_OK && m_stream->avail_in > 0 && m_stream->avail_out > 0)
            status = inflate(m_stream.get(), Z_SYNC_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            throw corrupt(zlibReason(*m_stream.get(), status));
        const qsizetype produced = out.size() - qsizetype(m_stream->avail_out);
        const bool last = index == chunkCount() - 1;
        if (produced > m_chunkLength)
            throw corrupt(QStringLiteral("it inflates to more than the chunk length %1").arg(m_chunkLength));
        if (m_stream->avail_in > 0 && status != Z_STREAM_END)
            throw corrupt(QStringLiteral("its data does not inflate"));
        if (!last && produced != m_chunkLength)
            throw corrupt(QStringLiteral("it inflates to %1 bytes, not the chunk length %2")
                              .arg(produced)
                              .arg(m_chunkLength));
        out.truncate(produced);
        return out;
    }

    struct Cached {
        int index = -1;
        QByteArray bytes;
    };

    std::unique_ptr<Input> m_input;
    QString m_name;
    InflateStream m_stream;
    int m_chunkLength;
    std::vector<qint64> m_chunkStarts; // chunk i is at [m_chunkStarts[i], m_chunkStarts[i + 1])
    qint64 m_size = 0;
    std::array<Cached, 2> m_cache;
    std::size_t m_nextSlot = 0;
};

std::unique_ptr<CompressedFile::Body> openBody(std::unique_ptr<Input> input, const QString &name) {
    const QByteArray magic = input->readAt(0, 2);
    if (magic != QByteArrayView("\x1f\x8b"))
        return std::make_unique<PlainBody>(std::move(input));
    const GzipHeader header = readGzipHeader(*input, name);
    if (header.dictzip)
        return std::make_unique<DictzipBody>(std::move(input), name, header);
    return std::make_unique<GzipBody>(std::move(input), name);
}

} // namespace

CompressedFile::CompressedFile(const QString &path) : m_name(path) {
    if (QFileInfo(path).isDir())
        throw SourceError(QStringLiteral("%1: cannot read: it is a directory").arg(path));
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("%1: cannot read: %2").arg(path, file->errorString()));
    m_body = openBody(std::make_unique<Input>(std::move(file), path), path);
}

CompressedFile::CompressedFile(const QByteArray &bytes, const QString &name) : m_name(name) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    m_body = openBody(std::make_unique<Input>(std::move(buffer), name), name);
}

CompressedFile::~CompressedFile() = default;

CompressedFile::Kind CompressedFile::kind() const {
    return m_body->kind();
}

qint64 CompressedFile::size() const {
    return m_body->size();
}

QByteArray CompressedFile::read(qint64 offset, qint64 length) {
    return m_body->read(offset, length);
}

const QString &CompressedFile::name() const {
    return m_name;
}

int CompressedFile::chunkLength() const {
    return m_body->chunkLength();
}

int CompressedFile::chunkCount() const {
    return m_body->chunkCount();
}

namespace {

class CompressedStream : public ByteSource {
public:
    explicit CompressedStream(const QString &path) : m_path(path) {}
    qsizetype read(char *into, qsizetype capacity) override {
        if (!m_file)
            m_file = std::make_unique<CompressedFile>(m_path);
        const QByteArray bytes = m_file->read(m_at, capacity);
        std::memcpy(into, bytes.constData(), std::size_t(bytes.size()));
        m_at += bytes.size();
        return bytes.size();
    }
    qint64 size() const override { return m_file ? m_file->size() : -1; }
    const QString &name() const override { return m_path; }

private:
    QString m_path;
    std::unique_ptr<CompressedFile> m_file;
    qint64 m_at = 0;
};

} // namespace

std::unique_ptr<ByteSource> compressedByteSource(const QString &path) {
    return std::make_unique<CompressedStream>(path);
}

} // namespace store
