#include "web/pagetext.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/webglobals.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace bm {

namespace pagetext_detail {

const QString kCrLf = QStringLiteral("\r\n");
constexpr QChar kNoBreakSpace(0x00A0);

// Position of `needle` in `hay` the way the page reader has always searched: an empty needle is
// found at the start of any non-empty text, nothing is found in an empty text.
qsizetype findIn(const QString& hay, const QString& needle)
{
    if (hay.isEmpty())
        return -1;
    if (needle.isEmpty())
        return 0;
    return hay.indexOf(needle);
}

// Only blanks are trimmed: a tab or a line break at either end is part of what the seller wrote.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString nowText()
{
    const QDateTime now = clock().now();
    return formatDateTimeText(QDateTime(now.date(), now.time()));
}

// "1234.5" -> 123450 cents, rounded half away from zero at the third decimal.
std::optional<std::int64_t> decimalCents(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.size() > 15)
        return std::nullopt;
    std::int64_t cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5'))
        cents += 1;
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

// Index of the first name that `word` abbreviates (at least three letters, any letter case), or -1.
int abbreviatedName(const QString& word, std::initializer_list<const char*> names)
{
    const QString lower = word.toLower();
    if (lower.size() < 3)
        return -1;
    int i = 0;
    for (const char* name : names) {
        if (QString::fromLatin1(name).startsWith(lower))
            return i;
        ++i;
    }
    return -1;
}

int monthFromName(const QString& word)
{
    return 1 + abbreviatedName(word, {"january", "february", "march", "april", "may", "june", "july", "august",
                                      "september", "october", "november", "december"});
}

bool isWeekday(const QString& word)
{
    return abbreviatedName(word, {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) >= 0;
}

int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

} // namespace pagetext_detail

QString normalizehtml(const QString& page)
{
    struct Step { const char* find; const char* replace; };
    static const Step steps[] = {
        {"\r\n", ""},      {"<td>", "<TD>"},    {"</td>", "</TD>"}, {"<td", "<TD"},   {"&amp;", "&"},
        {"&nbsp;", ""},    {"<a>", "<A>"},      {"</a>", "</A>"},   {nullptr, " "},   {"&ssPageName=", "\""},
        {"&sspagename=", "\""}, {"%40", "@"},   {"<tr", "<TR"},     {"tr>", "TR>"},   {"<br", "<BR"},
        {"br>", "BR>"},    {"<b", "<B"},        {"b>", "B>"},       {"<a", "<A"},     {"<title", "<TITLE"},
        {"title>", "TITLE>"}, {"font>", "FONT>"}, {"<font", "<FONT"}, {"\t", ""},
    };
    QString out = page;
    for (const Step& step : steps) {
        if (!step.find)
            out.replace(pagetext_detail::kNoBreakSpace, QLatin1Char(' '));
        else
            out.replace(QLatin1String(step.find), QLatin1String(step.replace));
    }
    return out;
}

CutResult cutpagevalue(const QString& page, const QString& m1, const QString& m2, const QString& m3,
                       const QString& m4)
{
    using pagetext_detail::findIn;
    QString kept = page;
    qsizetype at = findIn(kept, m1);
    if (at < 0)
        return {};
    kept = kept.mid(at + m1.size());
    at = findIn(kept, m2);
    if (at < 0)
        return {};
    kept = kept.left(at);
    at = findIn(kept, m3);
    if (at < 0)
        return {};
    kept = kept.mid(at + m3.size());
    at = findIn(kept, m4);
    if (at < 0)
        return {};
    return {true, kept.left(at)};
}

QString parsepagevalue(const QString& page, const QString& key, bool isdate, bool ismoney)
{
    QStringList list;
    const int n = getebayvarlist(list, key);
    if (n == 0) {
        settings().ebayvarsstamp.clear();
        downloadebayvars();
        return QString();
    }
    for (int i = 0; i + 3 < n; i += 4) {
        const CutResult cut = cutpagevalue(page, list.at(i), list.at(i + 1), list.at(i + 2), list.at(i + 3));
        if (!cut.found)
            continue;
        if (isdate)
            return parseebaydate(cut.value);
        if (ismoney)
            return parsemoney(cut.value);
        if (key == QLatin1String("ended"))
            return QStringLiteral("True");
        if (key == QLatin1String("reserve"))
            return QStringLiteral("1");
        if (key != QLatin1String("email") || cut.value.contains(QLatin1Char('@')))
            return cleanpagetext(cut.value);
        // An "email" cut without an at sign is the "private" notice: try the next group.
    }
    if (key == QLatin1String("ended"))
        return QStringLiteral("False");
    if (key == QLatin1String("description"))
        return QStringLiteral("ERROR|");
    return QString();
}

QString urlencode(const QString& text)
{
    static const QString encoded = QStringLiteral("\"#@!&$`~^()+[]{}*?%;<>|\\' ");
    const QString trimmed = pagetext_detail::trimBlanks(text);
    QString out;
    out.reserve(trimmed.size() * 3);
    for (const QChar c : trimmed) {
        if (encoded.contains(c))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    out.replace(pagetext_detail::kCrLf, QStringLiteral("%0D%0A"));
    return out;
}

QString cleanpagetext(const QString& text)
{
    QString s = text;
    // Windows-1252 pages arrive decoded; the curly quotes and the dash are their Unicode forms.
    s.replace(pagetext_detail::kCrLf, QStringLiteral(" "));
    s.replace(pagetext_detail::kNoBreakSpace, QLatin1Char(' '));
    s.replace(QChar(0x201C), QLatin1Char('"'));
    s.replace(QChar(0x201D), QLatin1Char('"'));
    s.replace(QChar(0x0093), QLatin1Char('"'));
    s.replace(QChar(0x0094), QLatin1Char('"'));
    s.replace(QChar(0x2013), QLatin1Char('-'));
    s.replace(QChar(0x0096), QLatin1Char('-'));
    s = s.trimmed();

    static const QString references = QStringLiteral("#@!$`~^()+[]{}*?%&;<>|\\' \"");
    for (const QChar c : references)
        s.replace(QStringLiteral("&#%1;").arg(c.unicode()), QString(c));

    static const char* const percents[][2] = {
        {"%21", "!"}, {"%23", "#"}, {"%24", "$"}, {"%28", "("}, {"%29", ")"},
        {"%27", "'"}, {"%25", "%"}, {"%26", "&"}, {"%20", " "}, {"%22", "\""},
    };
    for (const auto& p : percents)
        s.replace(QLatin1String(p[0]), QLatin1String(p[1]));

    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(pagetext_detail::kCrLf, QString());
    s.replace(QLatin1String("&pound;"), QStringLiteral("\u00A3"));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.replace(QLatin1String("%40"), QLatin1String("@"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("%2A"), QLatin1String("*"));
    s.replace(QLatin1String("%3c"), QLatin1String("<"));
    s.replace(QLatin1String("%3e"), QLatin1String(">"));
    return s;
}

QString parsemoney(const QString& text)
{
    QString s = text.trimmed();
    s.remove(pagetext_detail::kCrLf);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    s.remove(pagetext_detail::kNoBreakSpace);
    s.remove(QLatin1Char(','));
    s = cleanpagetext(s);
    static const QString removed[] = {
        QStringLiteral("GBP"), QStringLiteral(" "),  QStringLiteral("US"),  QStringLiteral("NT"),
        QStringLiteral("EUR"), QStringLiteral("$"),  QStringLiteral("AU"),  QStringLiteral("<b>"),
        QStringLiteral("</b>"), QStringLiteral("\u00A3"), QStringLiteral("C"),
    };
    for (const QString& r : removed)
        s.remove(r);
    s = s.trimmed();
    if (const auto cents = pagetext_detail::decimalCents(s))
        return formatmoney(*cents);
    return s;
}

QDateTime readEnglishDateTime(const QString& text)
{
    using namespace pagetext_detail;
    static const QRegularExpression timeRx(
        QStringLiteral("(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?"));
    QString rest = text.trimmed();
    QTime time(0, 0);
    const QRegularExpressionMatch tm = timeRx.match(rest);
    if (tm.hasMatch()) {
        int hour = tm.captured(1).toInt();
        const int minute = tm.captured(2).toInt();
        const int second = tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt();
        const QString ampm = tm.captured(4).toUpper();
        if (!ampm.isEmpty()) {
            if (hour < 1 || hour > 12)
                return {};
            if (ampm == QLatin1String("PM") && hour != 12)
                hour += 12;
            if (ampm == QLatin1String("AM") && hour == 12)
                hour = 0;
        }
        time = QTime(hour, minute, second);
        if (!time.isValid())
            return {};
        rest = rest.left(tm.capturedStart()) + QLatin1Char(' ') + rest.mid(tm.capturedEnd());
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,\\-/.]+"));
    QStringList parts = rest.split(separators, Qt::SkipEmptyParts);
    if (!parts.isEmpty() && isWeekday(parts.front()) && monthFromName(parts.front()) == 0)
        parts.removeFirst();
    if (parts.size() != 3)
        return {};
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    int year = 0, month = 0, day = 0;
    const bool n0 = digits.match(parts[0]).hasMatch();
    const bool n1 = digits.match(parts[1]).hasMatch();
    const bool n2 = digits.match(parts[2]).hasMatch();
    if (!n0 && n1 && n2) {
        month = monthFromName(parts[0]);
        day = parts[1].toInt();
        year = fullYear(parts[2]);
    } else if (n0 && !n1 && n2) {
        day = parts[0].toInt();
        month = monthFromName(parts[1]);
        year = fullYear(parts[2]);
    } else if (n0 && n1 && n2) {
        if (parts[0].size() == 4) {
            year = parts[0].toInt();
            month = parts[1].toInt();
            day = parts[2].toInt();
        } else {
            month = parts[0].toInt();
            day = parts[1].toInt();
            year = fullYear(parts[2]);
        }
    } else {
        return {};
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    // A wall-clock reading: kept in UTC so that adding hours never meets a daylight-saving gap.
    return QDateTime(date, time, Qt::UTC);
}

QString parseebaydate(const QString& text)
{
    using pagetext_detail::nowText;
    QString s = text;
    s.replace(pagetext_detail::kNoBreakSpace, QLatin1Char(' '));
    // Cut the zone letters (PST/PDT, EST/EDT, GMT, BST, AEST/AEDT) and whatever follows them.
    if (s.contains(QLatin1Char('P')))
        s = s.left(s.indexOf(QLatin1Char('P'))).trimmed();
    if (s.contains(QLatin1Char('E')) && !s.contains(QLatin1String("AE")))
        s = s.left(s.indexOf(QLatin1Char('E'))).trimmed();
    if (s.contains(QLatin1String("GM")))
        s = s.left(s.indexOf(QLatin1String("GM"))).trimmed();
    if (s.contains(QLatin1Char('B')))
        s = s.left(s.indexOf(QLatin1Char('B'))).trimmed();
    if (s.contains(QLatin1String("AE")))
        s = s.left(s.indexOf(QLatin1String("AE"))).trimmed();

    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return nowText();
    QString datePart = s.left(blank).trimmed();
    const QString timePart = s.mid(blank + 1).trimmed();
    if (datePart.size() == 9) {
        const int y = datePart.right(2).toInt();
        datePart = datePart.left(7) + (y < 95 ? QStringLiteral("20") : QStringLiteral("19")) + datePart.right(2);
    }
    if (!datePart.mid(3, 3).contains(QLatin1Char('-')))
        datePart = datePart.mid(3, 3) + QLatin1Char('-') + datePart.left(2) + QLatin1Char('-') + datePart.right(4);
    const QDateTime read = readEnglishDateTime(datePart + QLatin1Char(' ') + timePart);
    if (!read.isValid())
        return nowText();
    return formatDateTimeText(read.addSecs(qint64(webg().dateparsehouroffset) * 3600));
}

} // namespace bm
