/*
 * Fills the seller's invoice template with one invoice's values and saves the page under the
 * invoice number. writehtmlinvoice drives the rest: it finds the path, reads and decodes the
 * template, lets htmlinvoicepage replace the codes, and encodes the result as the template was.
 * The flag set by templatetext has to reach pagebytes, since it alone tells which encoding the
 * template had. Failures end in false, not in an exception from the save.
 */
#include "invoice/htmlinvoice.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "platform/escapes.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>
#include <utility>

namespace bm {
namespace htmlinvoice_detail {

const QString kCrLf = QStringLiteral("\r\n");

// The template as the seller saved it: UTF-8, or else an older file in an 8-bit code page, which
// `eightbit` then says.
QString templatetext(const QByteArray& bytes, bool& eightbit)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    eightbit = utf8.hasError();
    // Latin-1 maps each byte to the character of the same number, so pagebytes can turn every one
    // back into the byte it came from, whichever 8-bit code page the template used.
    return eightbit ? QString::fromLatin1(bytes) : text;
}

// The page in the template's own encoding, so that its bytes and its declared character set stay
// true: an 8-bit template keeps its bytes, and a value's character beyond them becomes a reference.
QByteArray pagebytes(const QString& page, bool eightbit)
{
    if (!eightbit)
        return page.toUtf8();
    QByteArray bytes;
    bytes.reserve(page.size());
    // Whole code points are walked, not UTF-16 units, so a character outside the basic plane gives
    // one reference and not two halves. In an 8-bit page "é" (233) stays one byte, while "€"
    // (8364) becomes "&#8364;".
    for (char32_t c : page.toUcs4()) {
        if (c < 0x100)
            bytes.append(static_cast<char>(c));
        else
            bytes.append("&#" + QByteArray::number(static_cast<uint>(c)) + ';');
    }
    return bytes;
}

} // namespace htmlinvoice_detail

namespace hid = htmlinvoice_detail;

QString htmlescaped(const QString& text)
{
    // The apostrophe too: a template may quote an attribute with it.
    QString escaped = htmlAttribute(text);
    // Line ends are replaced after the escaping, so the tags stay markup. CR LF goes first;
    // handled singly, its two characters would give two breaks.
    escaped.replace(hid::kCrLf, QStringLiteral("<BR>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<BR>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return escaped;
}

// An empty result makes the template's code vanish from the page. That happens without a tracking
// number, with a carrier none of the tests knows, or when no address is found for it.
QString trackinglink(const QString& shipvia, const QString& tracking, const TrackingAddress& trackingaddress)
{
    const QString number = tracking.trimmed();
    if (number.isEmpty())
        return QString();
    const QString upper = shipvia.toUpper();
    QString address;
    // Asks the caller for the carrier's address by key and puts the encoded number in place of its
    // marker. Without a callback the address stays empty and no link is made.
    const auto carrier = [&](const QString& key) {
        address = trackingaddress ? trackingaddress(key) : QString();
        address.replace(QStringLiteral("[TRACKINGNUMBER]"), percentEncoded(number.trimmed()));
    };
    // The order decides when a text names several carriers: UPS, then the postal service, then
    // FedEx. UPS is looked for in the text as typed, so its letter case counts; the other tests
    // use the upper-case copy.
    if (shipvia.contains(QLatin1String("UPS")))
        carrier(QStringLiteral("UPS_url"));
    else if (upper.contains(QLatin1String("MAIL")) || upper.contains(QLatin1String("POST")))
        address = postalsite() + QStringLiteral("/netdata-cgi/db2www/cbd_243.d2w/output?CAMEFROM=OK&strOrigTrackNum=")
                  + percentEncoded(number.trimmed());
    else if (upper.contains(QLatin1String("FED")))
        carrier(QStringLiteral("fedex_url"));
    if (address.isEmpty())
        return QString();
    return QStringLiteral("<a href=\"") + htmlText(address) + QStringLiteral("\">") + htmlescaped(number)
           + QStringLiteral("</a>");
}

QString htmlitemtable(const Grid& items)
{
    QString table = QStringLiteral("<TABLE border=1 cellpadding=2 width=100%><TR><TD align=right>Qty</TD>"
                                   "<TD align=left>Item #</TD><TD align=left>Description         </TD>"
                                   "<TD align=right>SubTotal</TD></TR>")
                    + hid::kCrLf;
    // Row 0 holds the headings, and a row without an item number is no item.
    for (int r = 1; r < items.Rows(); ++r) {
        if (items.text(r, col::ItemNumber).isEmpty())
            continue;
        table += QStringLiteral("<TR><TD align=right>") + htmlescaped(items.text(r, col::Qty)) + QStringLiteral("&nbsp</TD>")
                 + QStringLiteral("<TD align=left>") + htmlescaped(items.text(r, col::ItemNumber)) + QStringLiteral("&nbsp</TD>")
                 + QStringLiteral("<TD align=left>") + htmlescaped(items.text(r, col::Description))
                 + QStringLiteral("&nbsp</TD>") + QStringLiteral("<TD align=right>") + htmlescaped(items.text(r, col::SubTotal))
                 + QStringLiteral("&nbsp</TD></TR>") + hid::kCrLf;
    }
    return table + QStringLiteral("</TABLE>") + hid::kCrLf;
}

QString htmlinvoicepage(QString page, const HtmlInvoiceValues& v, const Grid& items, const TrackingAddress& trackingaddress)
{
    // The template may write its codes as entities; the seller's visible "&lt;" turns into "<" too.
    page.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    // Decoding turns "&lt;TOTAL&gt;" into the code "<TOTAL>". It has to come before the values go
    // in, because afterwards it would undo their escaping too.
    page.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    const std::pair<const char*, const QString*> codes[] = {
        {"<PAIDVIA>", &v.paidvia},       {"<SHIPVIA>", &v.shipvia},   {"<STATUS>", &v.status},
        {"<STATUSDATE>", &v.statusdate}, {"<INVOICENUMBER>", &v.invoicenumber},
        {"<BUYERSADDRESS>", &v.address}, {"<USERID>", &v.userid},     {"<SUBTOTAL>", &v.subtotal},
        {"<SHIPPING>", &v.shipping},     {"<INSURANCE>", &v.insurance}, {"<TAX>", &v.tax},
        {"<TOTAL>", &v.total},           {"<AMOUNTPAID>", &v.amountpaid}, {"<AMOUNTDUE>", &v.amountdue},
        {"<NOTES>", &v.notes},           {"<EMAIL>", &v.email},
    };
    // Codes match in exact letter case, and each occurrence of a code is replaced. Every value is
    // escaped on its way in.
    for (const auto& [code, value] : codes)
        page.replace(QLatin1String(code), htmlescaped(*value));
    // The link and the item table are markup already, with their cell texts and number escaped
    // where they are built, so they go in without a further escaping.
    page.replace(QStringLiteral("<TRACKINGNUMBER>"), trackinglink(v.shipvia, v.tracking, trackingaddress));
    page.replace(QStringLiteral("<LISTOFITEMS>"), htmlitemtable(items));
    return page;
}

QString htmlinvoicepath(const QString& invoicenumber)
{
    // A number that leaves no usable file name gives an empty path, which writehtmlinvoice takes
    // as a reason to write nothing.
    const QString name = safefilename(invoicenumber);
    if (name.isEmpty())
        return QString();
    return g().apppath + QStringLiteral("/Invoices/") + name + QStringLiteral(".htm");
}

bool writehtmlinvoice(const HtmlInvoiceValues& values, const Grid& items, const TrackingAddress& trackingaddress)
{
    const QString path = htmlinvoicepath(values.invoicenumber);
    if (path.isEmpty())
        return false;
    QFile templ(g().apppath + QStringLiteral("/Config/invoicetemplate.htm"));
    if (!templ.exists() || !templ.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = templ.readAll();
    // readAll returns what it got even when reading fails part way, so only the error state tells
    // a cut template from a whole one.
    if (templ.error() != QFileDevice::NoError)
        return false;
    bool eightbit = false;
    const QString text = hid::templatetext(bytes, eightbit);
    // The page is complete in memory before the target is opened, so a template that cannot be
    // read leaves an earlier page alone.
    const QByteArray page = hid::pagebytes(htmlinvoicepage(text, values, items, trackingaddress) + hid::kCrLf, eightbit);
    try {
        // The folder is made at start-up; a seller who removed it gets it back.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A page the seller set read-only is replaced as well: the save renames over it.
        SaveFile file(path);
        file.write(page.constData(), page.size());
        // The new page takes the old one's place only here; an exception before that, or from this
        // call, is reported as false.
        file.commit();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace bm
