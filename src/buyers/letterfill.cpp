/*
 * Fills the codes of a form letter's body and subject with the values of one invoice.
 * fillletterbody and fillsubject replace code after code in a working copy, taking cells from the
 * invoice's item grid, sums from its totals grid and the rest from the settings. Helpers answer a
 * wording such as "See List" or "many" where no single value exists, so that the sentence around
 * the code still reads. The item grid must be there, while the totals may be null. The list of
 * items is laid out with blanks measured by a TextWidth function, and the promotion text passes
 * through withoutactivecontent before it is appended.
 */
#include "buyers/letterfill.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicetotals.h"
#include "platform/escapes.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "web/pagetext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <limits>

namespace bm {
namespace letterfill_detail {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kPromoteLength = 500;

// A row the grid does not have reads as empty, so callers may ask for row 1 of a grid that holds
// only its heading.
QString cell(const LetterInvoice& invoice, int row, QStringView key)
{
    return row < invoice.items->Rows() ? invoice.items->text(row, key) : QString();
}

// Without totals the text is empty, which lettervalue counts as zero.
QString total(const LetterInvoice& invoice, int row)
{
    return invoice.totals && row < invoice.totals->Rows() ? invoice.totals->TextMatrix(row, 1) : QString();
}

// The marks count anywhere in the number and in capitals only.
bool nonebay(const QString& itemnumber)
{
    return itemnumber.contains(QLatin1String("AZ")) || itemnumber.contains(QLatin1String("BV"))
           || itemnumber.contains(QLatin1String("N/A"));
}

// A day count as the letters write it; nothing beyond what 16 bits hold.
std::optional<QString> daycount(const QDate& from, const QDate& today)
{
    // Negative when `from` lies after today; -32768 and 32767 are the last counts accepted.
    const qint64 days = from.daysTo(today);
    if (days < std::numeric_limits<std::int16_t>::min() || days > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return QString::number(days);
}

// Blanks put in front of (or behind) a text until it is wider than `limit` twips; one at least.
QString padded(QString text, int limit, bool inFront, const TextWidth& width)
{
    // The width is measured after each added blank. If a blank takes 60 twips and the text "2"
    // takes 120, a limit of 300 is met at 180, 240 and 300 and passed at 360, so four blanks are
    // added. The bound of 10000 characters ends the loop even when the width function never gets
    // past the limit.
    do {
        text = inFront ? QLatin1Char(' ') + text : text + QLatin1Char(' ');
    } while (width(text) <= limit && text.size() < 10000);
    return text;
}

// An address as a browser reads its scheme: character references decoded (with or without their
// ";", and the named ones for a colon or a blank), then every blank and control character dropped
// (a browser drops a tab or a line break anywhere in it) and the letters lower-cased.
QString schemeview(const QString& value)
{
    // For example "Java&#115;cript&colon;x" is decoded to "Javascript:x" and comes out as
    // "javascript:x", the form runsscript compares.
    static const QRegularExpression reference(
        QStringLiteral("&(?:#[xX]([0-9a-fA-F]+)|#([0-9]+)|(colon|tab|newline|nbsp));?"),
        QRegularExpression::CaseInsensitiveOption);
    QString decoded;
    qsizetype at = 0;
    for (auto m = reference.globalMatch(value); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        decoded += value.mid(at, found.capturedStart() - at);
        at = found.capturedEnd();
        bool ok = false;
        // Taking the last eight hexadecimal or nine decimal digits keeps the number within 32 bits
        // however many zeros lead it: "00000000003a" is read as 3a, the colon. For a named
        // reference the code stays 0 and `name` decides.
        const uint code = found.hasCaptured(1)   ? found.captured(1).right(8).toUInt(&ok, 16)
                          : found.hasCaptured(2) ? found.captured(2).right(9).toUInt(&ok, 10)
                                                 : 0;
        const QString name = found.captured(3).toLower();
        // tab, newline and nbsp all become a blank, which the loop below drops again. A numeric
        // reference to 0 or beyond 0x10FFFF adds nothing.
        if (name == QLatin1String("colon"))
            decoded += QLatin1Char(':');
        else if (!name.isEmpty())
            decoded += QLatin1Char(' ');
        else if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t character = code;
            decoded += QString::fromUcs4(&character, 1);
        }
    }
    decoded += value.mid(at);
    QString view;
    for (const QChar c : std::as_const(decoded)) {
        if (c.unicode() > 0x20 && !c.isSpace() && c.category() != QChar::Other_Control
            && c.category() != QChar::Other_Format)
            view += c.toLower();
    }
    return view;
}

bool runsscript(const QString& value)
{
    const QString view = schemeview(value);
    // Only the start of the address counts, so one that merely mentions such a word further on is
    // kept. A "data:" address is refused whatever it holds, pictures included.
    for (const char* scheme : {"javascript:", "vbscript:", "livescript:", "data:"}) {
        if (view.startsWith(QLatin1String(scheme)))
            return true;
    }
    return false;
}

} // namespace letterfill_detail

namespace lfd = letterfill_detail;

// The font is built at each call of the returned function, so the function needs a running
// QGuiApplication then and not when arialwidth is called.
TextWidth arialwidth()
{
    return [](const QString& text) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(11);
        const QFontMetricsF metrics(font);
        // Points to twips: the font's advance at the screen's resolution, then back to twips.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
        // An inch has 1440 twips: an advance of 24 pixels at 96 dots per inch gives 24 * 1440 / 96
        // = 360.
        return static_cast<int>(std::lround(metrics.horizontalAdvance(text) * 1440.0 / dpi));
    };
}

// A text without a leading number, or with one that Cents cannot take, counts as zero, so an empty
// total does not stop a sum.
Cents lettervalue(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    return number ? Cents::fromDecimal(*number).value_or(Cents(0)) : Cents(0);
}

QString tidyaddressbox(const QString& box)
{
    QString text = trimBlanks(box);
    // Drops one line break left at the front, taking the character after the CR to be its LF.
    if (text.startsWith(QLatin1Char('\r')))
        text = text.mid(2);
    return text;
}

// The first line of the address; an address without a CR LF gives no name.
QString sellername(const QString& selleraddress)
{
    const qsizetype at = selleraddress.indexOf(lfd::kCrLf);
    return at < 0 ? QString() : selleraddress.left(at);
}

// The text before the first blank, so "Ann Lee" gives "Ann". An address with no blank at all gives
// an empty name.
QString buyername(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char(' '));
    return at < 0 ? QString() : address.left(at);
}

// Counts the unbroken run of numbered rows below the heading and stops at the first row without an
// item number.
int singleitemcount(const Grid& items)
{
    int count = 0;
    for (int r = 1; r < items.Rows() && !items.text(r, col::ItemNumber).isEmpty(); ++r)
        ++count;
    return count;
}

QString letteritempage(const QString& itemnumber)
{
    return ebayfixedsite() + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + itemnumber;
}

// One line of text per numbered row, made from the template in the settings. Only the codes tested
// here are filled; others stay in the line, and fillletterbody fills those it replaces after the
// list.
QString createitemtable(const LetterInvoice& invoice, const LetterSettings& settings, const TextWidth& width)
{
    QString list;
    const Grid& items = *invoice.items;
    for (int r = 1; r < items.Rows(); ++r) {
        const QString itemnumber = items.text(r, col::ItemNumber);
        if (itemnumber.isEmpty())
            continue;
        QString line = settings.listofitemsline;
        if (line.contains(QLatin1String("<QTY>")))
            line.replace(QLatin1String("<QTY>"), lfd::padded(items.text(r, col::Qty), 300, true, width));
        if (line.contains(QLatin1String("<ITEMNUMBER>"))) {
            // An "N/A" item shows no number but is still padded to the column's width, so that
            // what follows stays aligned.
            const QString shown = itemnumber == QLatin1String("N/A") ? QString() : itemnumber;
            line.replace(QLatin1String("<ITEMNUMBER>"), lfd::padded(shown, 1000, false, width));
        }
        if (line.contains(QLatin1String("<DESCRIPTION>"))) {
            QString description = items.text(r, col::Description).trimmed();
            // The three dots come on top of the limit: with a limit of 10, "Antique brass lamp"
            // becomes "Antique br...", 13 characters long.
            if (description.size() > settings.listofitemsdesclen) {
                qsizetype cut = settings.listofitemsdesclen;
                // Never between the two halves of one character.
                if (cut > 0 && description.at(cut - 1).isHighSurrogate())
                    --cut;
                description = description.left(cut) + QStringLiteral("...");
            }
            line.replace(QLatin1String("<DESCRIPTION>"), description);
        }
        if (line.contains(QLatin1String("<SUBTOTAL>")))
            line.replace(QLatin1String("<SUBTOTAL>"),
                         lfd::padded(settings.currencysymbol + items.text(r, col::SubTotal), 1000, true, width));
        // The address goes on a line of its own, indented by twenty blanks; an item that is not
        // eBay's adds neither address nor line break.
        if (line.contains(QLatin1String("<LINK>")))
            line.replace(QLatin1String("<LINK>"), lfd::nonebay(itemnumber)
                                                      ? QString()
                                                      : lfd::kCrLf + QString(20, QLatin1Char(' '))
                                                            + letteritempage(itemnumber));
        list += line + lfd::kCrLf;
    }
    return list;
}

QString getdescription(const LetterInvoice& invoice)
{
    // No first row to read: the letter says so rather than leaving a blank.
    if (invoice.items->Rows() < 2)
        return QStringLiteral("Many Items");
    // Rows are counted only up to the first one without an item number, and the first row's
    // description stands for a count of one or none.
    return singleitemcount(*invoice.items) > 1 ? QStringLiteral("See List") : lfd::cell(invoice, 1, col::Description);
}

QString getitemnumber(const LetterInvoice& invoice, bool numberonly)
{
    // Without a first row there is no number to link to: an address without one leads nowhere.
    if (singleitemcount(*invoice.items) > 1 || invoice.items->Rows() < 2)
        return QStringLiteral("See List");
    const QString itemnumber = lfd::cell(invoice, 1, col::ItemNumber);
    // This test comes after the one for several items, so a mixed invoice says "See List"
    // whichever item stands first.
    if (lfd::nonebay(itemnumber))
        return QStringLiteral("Non-eBay Item");
    return numberonly ? itemnumber : letteritempage(itemnumber);
}

// The code carries its own amount: ADDTOTOTAL+5.00 on total charges of 20.00 is replaced by 25.00.
// Every copy of that exact code gets the sum, while a code with another amount stays as typed. A
// code that is not closed, or a sum that overflows, leaves the body unchanged.
QString addtototal(const QString& body, const LetterInvoice& invoice)
{
    const qsizetype start = body.indexOf(QLatin1String("<ADDTOTOTAL+"));
    if (start < 0)
        return body;
    const qsizetype end = body.indexOf(QLatin1Char('>'), start);
    if (end < 0)
        return body;
    const QString code = body.mid(start, end - start + 1);
    // The amount still ends with the closing bracket; lettervalue needs only the number in front
    // of it.
    const QString amount = code.mid(code.indexOf(QLatin1Char('+')) + 1);
    const std::optional<Cents> sum =
        lettervalue(amount).plus(lettervalue(lfd::total(invoice, totalchargesrow)));
    if (!sum)
        return body;
    QString filled = body;
    return filled.replace(code, sum->text());
}

QString dayssinceend(const LetterInvoice& invoice, const QDate& today)
{
    // An end date that is missing, unreadable or too far away gives the vague wording. An auction
    // that ended on the 3rd gives 7 on the 10th of the same month.
    const std::optional<QDateTime> end = parseDateTimeText(lfd::cell(invoice, 1, col::AuctionEnd));
    if (!end)
        return QStringLiteral("quite a few");
    return lfd::daycount(end->date(), today).value_or(QStringLiteral("quite a few"));
}

QString dayssincecontacted(const LetterInvoice& invoice, const QDate& today)
{
    const QString history = lfd::cell(invoice, 1, col::StatusHistory);
    QString line;
    // The order is a preference: a history holding both statuses is dated by "Address Requested",
    // even if the other one stands earlier. Of several lines with that status the first one
    // counts.
    for (const char* status : {"Address Requested", "Congratulations Sent"}) {
        const qsizetype at = history.indexOf(QLatin1String(status));
        if (at < 0)
            continue;
        const qsizetype lineEnd = history.indexOf(lfd::kCrLf, at);
        // A line found by its status but not ended is no line the history writes.
        if (lineEnd < 0)
            return QStringLiteral("many");
        line = history.mid(at, lineEnd - at);
        break;
    }
    if (line.isEmpty())
        return QStringLiteral("many");
    // The date is expected at the very end of the line. Eleven characters are taken and their
    // blanks removed, so a shorter date may have blanks in front of it within that stretch.
    const std::optional<QDate> date = parseDateText(line.right(11).remove(QLatin1Char(' ')));
    if (!date)
        return QStringLiteral("many");
    return lfd::daycount(*date, today).value_or(QStringLiteral("many"));
}

QString paypallink(const LetterInvoice& invoice, const LetterSettings& settings)
{
    QString link = settings.paypallinktemplate;
    link.replace(QLatin1String("[EMAIL]"), urlencode(settings.paypalemail));
    link.replace(QLatin1String("[AMOUNT]"), lfd::total(invoice, amountduerow));
    // Encoding is needed because the text holds blanks and a "#", which would otherwise begin the
    // fragment of the address and cut off what follows it.
    link.replace(QLatin1String("[INVOICE]"), urlencode(QStringLiteral("Invoice # ") + invoice.invoicenumber));
    return link;
}

QString withoutactivecontent(const QString& html)
{
    static const QRegularExpression::PatternOptions options =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    // Whole elements go together with their contents, across line breaks. This has to come before
    // the removal of single tags, or the contents would be left standing as text.
    static const QRegularExpression elements(
        QStringLiteral(R"(<(script|style|iframe|frame|object|applet|embed|form|noscript)\b.*?</\1\s*>)"), options);
    static const QRegularExpression tags(
        QStringLiteral(R"(</?(script|style|iframe|frame|frameset|object|applet|embed|form|noscript|meta|link|base)\b[^>]*>?)"),
        options);
    // A handler stands after a blank, a slash or the quote that ends the attribute before it.
    static const QRegularExpression handlers(
        QStringLiteral(R"((?:[\s/]+|(?<=["']))on[a-z]+\s*=\s*("[^"]*"|'[^']*'|[^\s>]*))"), options);
    // An address attribute with its value, quoted either way or bare; whether the value runs a script
    // is decided on the value as a browser decodes it, not on its spelling.
    static const QRegularExpression addresses(
        QStringLiteral(R"(\b(href|src|action|formaction|background|lowsrc|dynsrc|poster|codebase)\s*=\s*("[^"]*"|'[^']*'|[^\s>]*))"),
        options);
    const auto withoutscriptaddresses = [](const QString& in) {
        QString out;
        qsizetype at = 0;
        for (auto m = addresses.globalMatch(in); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            QString value = found.captured(2);
            // The pattern captures the value with its quotes, which would hide the scheme from a
            // test of the first characters.
            if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            if (!lfd::runsscript(value))
                continue;
            // Only the value is emptied, and the attribute's name and the rest of the tag stay. An
            // empty value runs no script, so the next round leaves it alone.
            out += in.mid(at, found.capturedStart() - at) + found.captured(1) + QStringLiteral("=\"\"");
            at = found.capturedEnd();
        }
        return out + in.mid(at);
    };
    // Until nothing more goes: what is taken out may join the text around it into a new tag
    // ("<scr<script></script>ipt>").
    QString text = html;
    QString before;
    do {
        // Each change makes the text shorter, so the loop comes to an end; the last round is the
        // one that changes nothing.
        before = text;
        text.remove(elements);
        text.remove(tags);
        text.remove(handlers);
        text = withoutscriptaddresses(text);
    } while (text != before);
    // Cut after the removals, so that what was taken out does not use up the length.
    return text.left(lfd::kPromoteLength);
}

// Each replacement works on the text the earlier ones left, so the order matters: a value that
// itself contains a code has it filled by a later step, but not by one already done.
QString fillletterbody(const QString& body, const LetterInvoice& invoice, const LetterSettings& settings,
                       const TextWidth& width)
{
    const QString seller = sellername(settings.selleraddress);
    const QString buyer = buyername(invoice.address);
    const bool hasrow1 = invoice.items->Rows() > 1;
    QString text = body;
    const auto put = [&text](const char* code, const QString& value) { text.replace(QLatin1String(code), value); };
    // The link is put together only when the body asks for it.
    if (text.contains(QLatin1String("<PAYPALLINK>")))
        put("<PAYPALLINK>", paypallink(invoice, settings));
    // The list goes in ahead of the codes for the whole invoice. A TRACKINGNUMBER code in the line
    // template, for instance, is left by createitemtable and filled in every line further down.
    put("<LISTOFITEMS>", createitemtable(invoice, settings, width));
    put("<INVOICENUMBER>", invoice.invoicenumber);
    put("<LINK>", getitemnumber(invoice, false));
    put("<DESCRIPTION>", getdescription(invoice));
    put("<ITEMNUMBER>", getitemnumber(invoice, true));
    put("<LISTOFITEMS>", createitemtable(invoice, settings, width));
    put("<SUBTOTAL>", lfd::total(invoice, subtotalrow));
    put("<SHIPPING>", lfd::total(invoice, shippingrow));
    put("<PACKING>", lfd::total(invoice, packingrow));
    put("<INSURANCE>", lfd::total(invoice, insurancerow));
    put("<SALESTAX>", lfd::total(invoice, salestaxrow));
    put("<OTHERFEE>", lfd::total(invoice, othertaxrow));
    put("<TOTALCHARGE>", lfd::total(invoice, totalchargesrow));
    put("<AMOUNTPAID>", lfd::total(invoice, amountpaidrow));
    put("<AMOUNTDUE>", lfd::total(invoice, amountduerow));
    put("<PAIDVIA>", invoice.paidvia);
    put("<SHIPPEDVIA>", invoice.shipvia);
    // Without a first row the ENDS code stays in the letter as typed.
    if (hasrow1)
        put("<ENDS>", lfd::cell(invoice, 1, col::AuctionEnd));
    put("<TRACKINGNUMBER>", invoice.tracking);
    put("<SELLERSADDRESS>", settings.selleraddress);
    put("<BUYERSADDRESS>", invoice.address);
    put("<USERID>", invoice.userid);
    put("<SELLERNAME>", seller);
    put("<BUYERNAME>", buyer);
    put("<DAYSSINCEEND>", dayssinceend(invoice, settings.today));
    put("<DAYSSINCECONTACT>", dayssincecontacted(invoice, settings.today));
    put("<TODAYSDATE>", formatstatusdate(settings.today));
    // Shipping of 4.50 and packing of 1.00 give 5.50, and a missing one counts as zero. If the sum
    // overflows, the code is replaced by nothing.
    const std::optional<Cents> handling = lettervalue(lfd::total(invoice, shippingrow))
                                              .plus(lettervalue(lfd::total(invoice, packingrow)));
    put("<S&H>", handling ? handling->text() : QString());
    put("<SELLERPHONE>", settings.sellerphone);
    text = addtototal(text, invoice);
    // Appended after all replacements, so a code written in the promotion text is not filled.
    if (settings.promote)
        text += lfd::kCrLf + lfd::kCrLf + QString(60, QLatin1Char('_')) + lfd::kCrLf + lfd::kCrLf
                + withoutactivecontent(settings.promotetext);
    return text;
}

// Fills fewer codes than the body gets: the addresses, the list of items and the links, among
// others, stay as typed. ITEMNUMBER gives the bare number or the wording of getitemnumber, never a
// page address.
QString fillsubject(const QString& subject, const LetterInvoice& invoice, const LetterSettings& settings)
{
    QString text = subject;
    const auto put = [&text](const char* code, const QString& value) { text.replace(QLatin1String(code), value); };
    put("<INVOICENUMBER>", invoice.invoicenumber);
    put("<DESCRIPTION>", getdescription(invoice));
    put("<ITEMNUMBER>", getitemnumber(invoice, true));
    put("<AMOUNTDUE>", lfd::total(invoice, amountduerow));
    put("<SHIPPEDVIA>", invoice.shipvia);
    put("<TRACKINGNUMBER>", invoice.tracking);
    put("<DAYSSINCEEND>", dayssinceend(invoice, settings.today));
    put("<DAYSSINCECONTACT>", dayssincecontacted(invoice, settings.today));
    put("<TODAYSDATE>", formatstatusdate(settings.today));
    put("<BUYERNAME>", buyername(invoice.address));
    if (invoice.items->Rows() > 1)
        put("<ENDS>", lfd::cell(invoice, 1, col::AuctionEnd));
    return text;
}

} // namespace bm
