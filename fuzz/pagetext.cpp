// Page text: normalising a page, cutting values out of it and making it safe to show. The input is
// split at its first NUL bytes into the page and up to four markers.

#include "fuzzsupport.h"

#include "platform/escapes.h"
#include "platform/grid.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/pagecells.h"
#include "web/pagesafety.h"
#include "web/pagetext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = bm::fuzz::bytesOf(data, size).split('\0');
    const QString page = QString::fromUtf8(parts.value(0));
    const QString m1 = QString::fromUtf8(parts.value(1));
    const QString m2 = QString::fromUtf8(parts.value(2));
    const QString m3 = QString::fromUtf8(parts.value(3));
    const QString m4 = QString::fromUtf8(parts.value(4));
    const QString normal = bm::normalizehtml(page);
    // The variables table holds the input's markers under the keys the page reader treats apart and
    // one of its own, twice (the second group is tried when the first finds nothing): every key is
    // found, so a stop (a download asked for) is a fault here and ends the run.
    bm::Grid& table = bm::ebayvarsgrid();
    table.setRows(0);
    table.setCols(6);
    table.AddItem({QStringLiteral("key"), QString(), QString(), QString(), QString(), QString()});
    for (const char* key : {"fuzzed", "email", "ended", "reserve", "description"}) {
        table.AddItem({QLatin1String(key), m1, m2, m3, m4, QString()});
        table.AddItem({QLatin1String(key), m2, m1, m4, m3, QString()});
    }
    // The address cleaner's lists: texts removed, and texts that make an address unusable.
    table.AddItem({QStringLiteral("cleanaddress"), m1, m2, QString(), QString(), QString()});
    table.AddItem({QStringLiteral("store_additional_cleanaddress"), m3, m4, QString(), QString(), QString()});
    for (const char* key : {"fuzzed", "email", "ended", "reserve", "description"}) {
        bm::parsepagevalue(normal, QLatin1String(key), false, false);
        bm::parsepagevalue(normal, QLatin1String(key), true, false);
        bm::parsepagevalue(normal, QLatin1String(key), false, true);
    }
    bm::cutpagevalue(normal, m1, m2, m3, m4);
    bm::cleanpagetext(page);
    bm::parsemoney(page);
    bm::parseebaydate(page);
    bm::urlencode(page);
    bm::readEnglishDateTime(page);
    // A page made safe to show is safe already: a second pass finds nothing more to remove (no script,
    // frame, handler or script address that the first left or made by joining what it kept).
    const QString shown = bm::defusehtml(page);
    if (bm::defusehtml(shown) != shown)
        std::abort();
    QString address = normal;
    bm::cleanaddress(address);
    bm::formatusaddress(page);
    bm::getmailtoaddress(page);
    try {
        bm::cutpagecells(normal, m1, m2, 15);
    } catch (const bm::PageRowError&) {
        // More cells than a table row has: the row is dropped.
    }
    return 0;
}
