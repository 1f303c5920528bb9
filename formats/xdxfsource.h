// Streaming reader of XDXF dictionaries (".xdxf", or ".xdxf.dz" dictzipped or gzipped): the XML is read
// piece by piece with QXmlStreamReader, never whole, so memory holds one article at a time.
//
// Each <ar> gives one entry per key: every <k> of the article is a headword of its own, with the article's
// other content as a marked article (elementmarkup.h, the XDXF dialect: <b> <i> <u> <c>, <ex> examples,
// <co> comments, <tr> transcriptions, <abr> labels, <kref> references, <def> and <blockquote> on lines of
// their own). A key's <opt> part is optional: the key gives the headword with it and the one without it.
// The dictionary's name is its <full_name> (older files) or <meta_info><full_title> (newer ones).
//
// An article without a key, or whose key the store cannot hold, is left out and listed in notes();
// Options::strict refuses the file at the first one instead. Broken XML stops the reading at the error,
// named with its file and line, whatever the options: past an XML error there is no telling where the next
// article begins, so no attempt is made to go on. The articles before it have been handed over.
#pragma once

#include "formats/entrysource.h"
#include "formats/skippedentries.h"

#include <QXmlStreamReader>

#include <deque>
#include <memory>

namespace store {

class XdxfSource : public EntrySource {
public:
    struct Options {
        bool keepInvalidUtf8 = false;
        bool strict = false; // refuse the file at its first article without a usable key
    };

    XdxfSource(const QString &path, Options options); // a name ending in ".dz" is inflated as it is read
    XdxfSource(std::unique_ptr<ByteSource> source, Options options);

    void open() override;
    bool next(SourceEntry &entry) override;
    qint64 bytesRead() const override { return m_bytesRead; }
    qint64 totalBytes() const override;
    const QString &path() const override { return m_path; }
    const char *formatName() const override { return "xdxf"; }
    QStringList notes() const override { return m_skipped.notes(); }

    // Known once the reading has passed the header (after the first entry).
    const QString &dictionaryName() const { return m_name; }
    const QString &languageFrom() const { return m_from; }
    const QString &languageTo() const { return m_to; }

private:
    // The next token, feeding the reader as it asks; false at the end of the document or of the data.
    bool readToken();
    void readArticle();
    [[noreturn]] void fail(const QString &reason) const;

    Options m_options;
    QString m_path;
    std::unique_ptr<ByteSource> m_source;
    QXmlStreamReader m_xml;
    qint64 m_bytesRead = 0;
    bool m_eof = false;
    bool m_sawRoot = false;
    bool m_ended = false; // the document read to its end
    QString m_name;
    QString m_from;
    QString m_to;
    std::deque<SourceEntry> m_pending;
    SkippedEntries m_skipped;
};

} // namespace store
