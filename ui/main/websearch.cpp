#include "ui/main/websearch.h"

#include <QByteArray>

namespace {

// The host part as the URL must carry it: international names in their ASCII form, a port kept. Anything that
// is no host name comes back percent-encoded, which the strict parse below rejects, rather than reaching the
// path.
QByteArray encodedHost(const QString &host) {
    if (host.startsWith(QLatin1Char('['))) // an IPv6 literal, possibly with a port
        return QUrl::toPercentEncoding(host, ":[]");
    QString name = host;
    QString port;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QString tail = host.mid(colon + 1);
        bool numeric = false;
        tail.toUInt(&numeric);
        if (numeric) {
            name = host.left(colon);
            port = tail;
        }
    }
    QByteArray out = QUrl::toAce(name);
    if (out.isEmpty())
        out = QUrl::toPercentEncoding(name);
    if (!port.isEmpty())
        out += ':' + port.toLatin1();
    return out;
}

// The site's address as the siteurl value: every separator escaped ("/" as %2F), ending in "%2Fload".
QByteArray encodedSiteAddress(const QString &siteAddress) {
    QString site = siteAddress;
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    if (!site.endsWith(QLatin1String("/load")))
        site += QLatin1String("/load");
    return QUrl::toPercentEncoding(site);
}

} // namespace

QUrl webSearchUrl(const QString &host, const QString &cx, const QString &siteAddress, const QString &text) {
    if (host.isEmpty())
        return {};
    QByteArray address =
        "http://" + encodedHost(host) + "/index/googlesearch/0-9?cx=" + QUrl::toPercentEncoding(cx) +
        "&cof=FORID%3A10&ie=utf-8&q=" + QUrl::toPercentEncoding(text) +
        "&sa=%D0%9F%D0%BE%D0%B8%D1%81%D0%BA&siteurl=" + encodedSiteAddress(siteAddress) + "#897";
    // Strict parsing keeps the encoding exactly as built and refuses a host with stray characters.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}
