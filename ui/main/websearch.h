// The address of the product site's web search page for a typed word. Widget-free; the caller opens it.
// Every piece that comes from outside (host, partner id, site address, typed text) is percent-encoded, so no
// input can add, drop or change a query item, the path or the fragment.
#pragma once

#include <QString>
#include <QUrl>

// The search page address: http://<host>/index/googlesearch/0-9?cx=<cx>&cof=FORID%3A10&ie=utf-8&q=<text>
// &sa=<"Поиск">&siteurl=<siteAddress>%2Fload#897. `text` goes into q as UTF-8, percent-encoded whole (not
// trimmed). `host` may carry a port and may be an international name. `siteAddress` is the site's own address
// (such as "example.tj"); "/load" is added unless it already ends so. Invalid (isValid() false) when `host`
// is empty or is no host name.
QUrl webSearchUrl(const QString &host, const QString &cx, const QString &siteAddress, const QString &text);
