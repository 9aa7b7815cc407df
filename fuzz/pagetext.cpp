// Page text: normalising a page and cutting values out of it. The input is split at its first NUL
// bytes into the page and up to four markers.

#include "fuzzsupport.h"

#include "web/ebayvars.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bm::webg().programending = true;   // never reach for the vendor's site
    const QList<QByteArray> parts = bm::fuzz::bytesOf(data, size).split('\0');
    const QString page = QString::fromUtf8(parts.value(0));
    const QString m1 = QString::fromUtf8(parts.value(1));
    const QString m2 = QString::fromUtf8(parts.value(2));
    const QString m3 = QString::fromUtf8(parts.value(3));
    const QString m4 = QString::fromUtf8(parts.value(4));
    const QString normal = bm::normalizehtml(page);
    // A marker key the variables table cannot give stops the page reader: an outcome, not a fault.
    try {
        bm::parsepagevalue(normal, m1, false, false);
        bm::parsepagevalue(normal, m1, true, false);
        bm::parsepagevalue(normal, m1, false, true);
    } catch (const bm::EbayVarsStop&) {
    }
    bm::cutpagevalue(normal, m1, m2, m3, m4);
    bm::cleanpagetext(page);
    bm::parsemoney(page);
    bm::parseebaydate(page);
    bm::urlencode(page);
    bm::readEnglishDateTime(page);
    return 0;
}
