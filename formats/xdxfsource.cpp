/*
 * Turns an XDXF document into store entries by pulling tokens from an XML parser that is fed in
 * chunks. Callers run open() first and then next() until it returns false. next() hands out
 * entries from the queue m_pending and, when that is empty, walks the document until readArticle()
 * has queued something or the document ends. All the walking goes through readToken(), so the
 * parser's position is shared: whoever meets a start tag consumes the tokens up to its end tag.
 * Element names are compared in lower case.
 */
#include "formats/xdxfsource.h"

#include "formats/dictzip.h"
#include "formats/elementmarkup.h"
#include "formats/entrycheck.h"

#include <QFileInfo>

namespace store {

namespace {

constexpr qsizetype kChunk = 64 * 1024;

std::unique_ptr<ByteSource> sourceOf(const QString &path) {
    if (path.endsWith(QLatin1String(".dz"), Qt::CaseInsensitive))
        return compressedByteSource(path);
    return nullptr; // opened by open(), so that making the reader never fails
}

// Names are put in lower case like the element names, while values keep their case.
std::vector<tagged::Attribute> attributesOf(const QXmlStreamAttributes &attributes) {
    std::vector<tagged::Attribute> out;
    for (const QXmlStreamAttribute &a : attributes)
        out.push_back({a.name().toString().toLower().toStdString(), a.value().toString().toStdString()});
    return out;
}

} // namespace

XdxfSource::XdxfSource(const QString &path, Options options)
    : m_options(options), m_path(path), m_source(sourceOf(path)), m_skipped(options.strict) {}

// Members are initialised in the order the class declares them, m_path before m_source, so the
// name is read before the source is moved away. Swapping the two declarations would read it
// through an empty pointer.
XdxfSource::XdxfSource(std::unique_ptr<ByteSource> source, Options options)
    : m_options(options), m_path(source->name()), m_source(std::move(source)), m_skipped(options.strict) {}

void XdxfSource::open() {
    // A source given to the constructor, or made there for a ".dz" name, is kept; only a plain
    // path is opened here.
    if (!m_source)
        m_source = openByteSource(m_path);
}

qint64 XdxfSource::totalBytes() const {
    if (m_source)
        return m_source->size();
    return m_path.endsWith(QLatin1String(".dz"), Qt::CaseInsensitive) ? -1 : sizeOfPath(m_path);
}

// The line is where the parser stands now, which can be far below the start of the element at
// fault. That is why readArticle() puts the article's own line in its message.
void XdxfSource::fail(const QString &reason) const {
    throw SourceError(QStringLiteral("%1:%2: %3").arg(m_path).arg(m_xml.lineNumber()).arg(reason));
}

// The parser begins without data, so running out of it is the normal request for the next chunk:
// the bytes are added and the same token is tried again. Only once the source has returned 0 bytes
// does a premature end count as real.
bool XdxfSource::readToken() {
    for (;;) {
        m_xml.readNext();
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_eof) {
            QByteArray chunk(kChunk, Qt::Uninitialized);
            const qsizetype got = m_source->read(chunk.data(), chunk.size());
            if (got == 0) {
                m_eof = true;
            } else {
                // Cuts off the uninitialised tail, which would otherwise be parsed as text.
                chunk.truncate(got);
                m_bytesRead += got;
                m_xml.addData(chunk);
            }
            continue;
        }
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return false; // the data ends before the document: the caller says where it was
        // A premature end is an error to the parser too, so it has to be dealt with before this
        // test.
        if (m_xml.hasError())
            fail(
                QStringLiteral("broken XML: %1 (the rest of the file is not read)").arg(m_xml.errorString()));
        if (m_xml.tokenType() == QXmlStreamReader::EndDocument) {
            m_ended = true;
            // What follows the document (blank lines, as a rule) is passed over: the file is read whole.
            QByteArray rest(kChunk, Qt::Uninitialized);
            while (!m_eof) {
                // Bytes passed over still count in bytesRead(); the read of 0 that ends the loop
                // adds nothing.
                const qsizetype got = m_source->read(rest.data(), rest.size());
                m_bytesRead += got;
                m_eof = got == 0;
            }
            return false;
        }
        return true;
    }
}

bool XdxfSource::next(SourceEntry &entry) {
    // A loop, because an article may queue several entries or, when it is skipped, none.
    while (m_pending.empty()) {
        if (m_ended)
            return false;
        if (!readToken()) {
            if (!m_sawRoot)
                fail(QStringLiteral("not an XDXF file: no <xdxf> element"));
            // readToken() returns false both for a finished document and for one cut short;
            // m_ended tells them apart.
            if (!m_ended)
                fail(QStringLiteral("the file ends before </xdxf>"));
            return false;
        }
        if (!m_xml.isStartElement())
            continue;
        const QString name = m_xml.name().toString().toLower();
        if (!m_sawRoot) {
            if (name != u"xdxf")
                fail(QStringLiteral("not an XDXF file: its root element is <%1>, not <xdxf>").arg(name));
            m_sawRoot = true;
            m_from = m_xml.attributes().value(QLatin1String("lang_from")).toString();
            m_to = m_xml.attributes().value(QLatin1String("lang_to")).toString();
        } else if (name == u"full_name" || name == u"full_title") {
            QString title;
            // Depth 1 is the title element itself, so text inside nested elements is gathered too
            // and the loop stops at the title's own end tag.
            for (int depth = 1; depth > 0;) {
                if (!readToken())
                    fail(QStringLiteral("the file ends inside <%1>").arg(name));
                if (m_xml.isStartElement())
                    ++depth;
                else if (m_xml.isEndElement())
                    --depth;
                else if (m_xml.isCharacters())
                    title += m_xml.text();
            }
            title = title.simplified();
            // A <full_title> wins in either order: after <full_name> A, a <full_title> B gives B,
            // and a later <full_name> leaves B in place.
            if (m_name.isEmpty() || name == u"full_title")
                m_name = title;
        } else if (name == u"ar") {
            readArticle();
        }
    }
    entry = std::move(m_pending.front());
    m_pending.pop_front();
    return true;
}

// Entered with the parser on the <ar> start tag and left on its end tag, with one entry queued for
// each usable headword.
void XdxfSource::readArticle() {
    const qint64 line = m_xml.lineNumber();
    tagged::ElementMarkup article(tagged::Dialect::Xdxf);
    // For <k>colo<opt>u</opt>r</k>, full becomes "colour" and required "color".
    struct Key {
        QString full;     // with its optional parts
        QString required; // without them
    };
    std::vector<Key> keys;
    int depth = 0;    // of elements inside the <ar>
    int keyDepth = 0; // inside a <k>: its depth, else 0
    int optDepth = 0; // inside an <opt> of the key: its depth, else 0
    for (;;) {
        if (!readToken())
            fail(QStringLiteral("the file ends inside the <ar> of line %1").arg(line));
        switch (m_xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString name = m_xml.name().toString().toLower();
            // Tags inside a key are not passed to the article, though their text still joins the
            // key. An <opt> within an <opt> changes nothing, as the outer one already covers it.
            if (keyDepth == 0 && name == u"k") {
                keyDepth = depth;
                keys.push_back({});
            } else if (keyDepth > 0 && optDepth == 0 && name == u"opt") {
                optDepth = depth;
            } else if (keyDepth == 0) {
                article.start(name.toStdString(), attributesOf(m_xml.attributes()));
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            // The parser accepts only balanced tags, so an end tag with no inner element open must
            // be that of the <ar>.
            if (depth == 0) { // the </ar>
                const std::string marked = article.finish();
                if (keys.empty()) {
                    m_skipped.skip(m_path, "line", line, QStringLiteral("an article without a key <k>"));
                    return;
                }
                // A key without <opt> has two equal forms and yields one headword, as does a key
                // repeated in the article. If the whole key is optional, its required form is
                // empty and dropped.
                QStringList headwords;
                for (const Key &key : keys)
                    for (const QString &form : {key.full.simplified(), key.required.simplified()})
                        if (!form.isEmpty() && !headwords.contains(form))
                            headwords << form;
                if (headwords.isEmpty()) {
                    m_skipped.skip(m_path, "line", line, QStringLiteral("an article whose keys are empty"));
                    return;
                }
                for (const QString &headword : headwords) {
                    SourceEntry entry;
                    entry.headword = headword.toUtf8();
                    entry.article = QByteArray::fromStdString(marked);
                    entry.line = line;
                    const QString fault = entryFault(entry, TextOrigin::Decoded, m_options.keepInvalidUtf8);
                    if (!fault.isEmpty()) {
                        m_skipped.skip(m_path, "line", line, fault);
                        // Only this headword is left out; the article's other headwords are still
                        // queued.
                        continue;
                    }
                    m_pending.push_back(std::move(entry));
                }
                return;
            }
            // depth is lowered only after these tests, so it is still the depth of the closing
            // element, at least 1, and never matches a marker that is 0. In <k>a<opt>b</opt></k>
            // directly under <ar>, </opt> closes at 2 and </k> at 1.
            if (depth == optDepth)
                optDepth = 0;
            else if (depth == keyDepth)
                keyDepth = 0;
            else if (keyDepth == 0)
                article.end(m_xml.name().toString().toLower().toStdString());
            --depth;
            break;
        }
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            // An entity the file's DTD would declare (XDXF files name theirs, which is not read) comes
            // undecoded: the common HTML ones are known here.
            const QString text =
                m_xml.isCharacters() || !m_xml.text().isEmpty()
                    ? m_xml.text().toString()
                    : QString::fromStdString(tagged::entityText(m_xml.name().toString().toStdString()));
            if (keyDepth > 0) {
                // Appended, since a key's text can come in several tokens, split by an entity or
                // an inner element. keys is not empty here: keyDepth is set only together with a
                // new key.
                keys.back().full += text;
                if (optDepth == 0)
                    keys.back().required += text;
            } else {
                article.text(text.toStdString());
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace store
