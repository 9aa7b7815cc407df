#include "web/pagetext.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/webglobals.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

namespace pagetext_detail {

const QString kCrLf = QStringLiteral("\r\n");
constexpr QChar kNoBreakSpace(0x00A0);

// Position of `needle` in `hay` the way the page reader has always searched: an empty needle is
// found at the start of any non-empty text, nothing is found in an empty text.
qsizetype findIn(QStringView hay, const QString& needle)
{
    return hay.isEmpty() ? -1 : findMarker(hay, needle);
}

// Only blanks are trimmed: a tab or a line break at either end is part of what the seller wrote.
using bm::trimBlanks;

QString nowText()
{
    const QDateTime now = clock().now();
    return formatDateTimeText(QDateTime(now.date(), now.time()));
}

// Index of the first name that `word` abbreviates (at least three letters, any letter case), or -1.
int abbreviatedName(const QString& word, std::initializer_list<const char*> names)
{
    const QString lower = word.toLower();
    if (lower.size() < 3)
        return -1;
    int i = 0;
    for (const char* name : names) {
        if (QLatin1String(name).startsWith(lower))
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

// Whether the text is one or more characters that each pass `accepts`, a single line break after
// them allowed (as "$" allows it). A plain walk: every date of every row a refresh reads comes here,
// and a regular expression's match cost more than the rest of the date's reading.
template<typename Accepts>
bool allOf(const QString& text, Accepts accepts)
{
    qsizetype end = text.size();
    if (end > 0 && text.at(end - 1) == u'\n')
        --end;
    if (end == 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        if (!accepts(text.at(i).unicode()))
            return false;
    }
    return true;
}

bool allDigits(const QString& text)
{
    return allOf(text, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool allLetters(const QString& text)
{
    return allOf(text, [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
}

// The date part of an eBay date as the reading steps leave it: three fields joined by one "-" or
// one "/" (the same both times), a month name with its day and year ("Dec-10-2005", "1-Dec-2005"),
// month, day and year in the US order ("12/10/2005") or year, month and day ("2005-12-10"). A year
// has two or four digits, a day or a month one or two.
QDate readDatePart(const QString& text)
{
    // The first character that is no ASCII letter or digit (a refresh reads thousands of dates: no
    // pattern is compiled for each).
    const auto isAsciiAlnum = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    };
    const auto sepAt = std::find_if_not(text.cbegin(), text.cend(), isAsciiAlnum);
    const qsizetype sep = sepAt == text.cend() ? -1 : sepAt - text.cbegin();
    if (sep < 0 || (text[sep] != QLatin1Char('-') && text[sep] != QLatin1Char('/')))
        return {};
    const QStringList f = text.split(text[sep]);
    if (f.size() != 3)
        return {};
    for (const QString& field : f)
        if (!allDigits(field) && !allLetters(field))
            return {};
    const auto dayOrMonth = [](const QString& field) { return allDigits(field) && field.size() <= 2 ? field.toInt() : -1; };
    const auto year = [](const QString& field) {
        return allDigits(field) && (field.size() == 2 || field.size() == 4) ? fullYear(field) : -1;
    };
    int y = -1, m = -1, d = -1;
    if (allLetters(f[0])) {
        m = monthFromName(f[0]);
        d = dayOrMonth(f[1]);
        y = year(f[2]);
    } else if (allLetters(f[1])) {
        d = dayOrMonth(f[0]);
        m = monthFromName(f[1]);
        y = year(f[2]);
    } else if (f[0].size() == 4) {
        y = year(f[0]);
        m = dayOrMonth(f[1]);
        d = dayOrMonth(f[2]);
    } else {
        m = dayOrMonth(f[0]);
        d = dayOrMonth(f[1]);
        y = year(f[2]);
    }
    if (y < 0 || m < 1 || d < 1)
        return {};
    return QDate(y, m, d);
}

// The time part: nothing (midnight), or "h:mm", "h:mm:ss", either with AM or PM after it (one blank
// between them at most); a single line break may end it. Read by hand: every row of a refresh
// has a date, and a regular expression's match cost more than the rest of its reading.
std::optional<QTime> readTimePart(const QString& text)
{
    if (text.isEmpty())
        return QTime(0, 0);
    const auto isDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    qsizetype end = text.size();
    if (text.at(end - 1) == u'\n')
        --end;
    qsizetype at = 0;
    const auto number = [&](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i)
            value = value * 10 + (text.at(i).unicode() - u'0');
        return value;
    };
    qsizetype hourDigits = 0;
    while (at + hourDigits < end && isDigit(text.at(at + hourDigits)))
        ++hourDigits;
    if (hourDigits < 1 || hourDigits > 2 || at + hourDigits >= end || text.at(at + hourDigits) != u':')
        return std::nullopt;
    int hour = number(at, hourDigits);
    at += hourDigits + 1;
    if (at + 2 > end || !isDigit(text.at(at)) || !isDigit(text.at(at + 1)))
        return std::nullopt;
    const int minute = number(at, 2);
    at += 2;
    int second = 0;
    if (at + 3 <= end && text.at(at) == u':' && isDigit(text.at(at + 1)) && isDigit(text.at(at + 2))) {
        second = number(at + 1, 2);
        at += 3;
    }
    const auto isMeridiem = [&](qsizetype i) {
        if (i + 2 > end)
            return false;
        const char16_t a = text.at(i).unicode();
        const char16_t m = text.at(i + 1).unicode();
        return (a == u'A' || a == u'a' || a == u'P' || a == u'p') && (m == u'M' || m == u'm');
    };
    bool afternoon = false;
    bool meridiem = false;
    const qsizetype meridiemAt = at < end && text.at(at) == u' ' ? at + 1 : at;
    if (isMeridiem(meridiemAt)) {
        meridiem = true;
        afternoon = text.at(meridiemAt).toUpper() == u'P';
        at = meridiemAt + 2;
    }
    if (at != end)
        return std::nullopt;
    if (meridiem) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = (hour % 12) + (afternoon ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Keeps the text before the first `zone`, trimmed of blanks, when the text contains it.
void cutZone(QString& text, const QString& zone)
{
    const qsizetype at = text.indexOf(zone);
    if (at >= 0)
        text = trimBlanks(text.left(at));
}

// The character a numeric reference at `at` ("&#9733;", "&#x2605;") names and the reference's
// length, when it names a printable one; control characters and codes that are no character stay
// as written.
std::optional<std::pair<QString, qsizetype>> numericReference(const QString& text, qsizetype at)
{
    qsizetype i = at + 2;
    const bool hex = i < text.size() && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'));
    if (hex)
        ++i;
    const qsizetype digitsAt = i;
    const int maxDigits = hex ? 6 : 7;
    const auto digitValue = [hex](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (hex && u >= u'a' && u <= u'f')
            return int(10 + u - u'a');
        if (hex && u >= u'A' && u <= u'F')
            return int(10 + u - u'A');
        return -1;
    };
    uint code = 0;
    for (; i < text.size() && i - digitsAt < maxDigits && digitValue(text[i]) >= 0; ++i)
        code = code * (hex ? 16 : 10) + uint(digitValue(text[i]));
    if (i == digitsAt || i >= text.size() || text[i] != QLatin1Char(';'))
        return std::nullopt;
    const bool printable =
        (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF));
    if (!printable)
        return std::nullopt;
    const char32_t c = code;
    return std::pair{QString::fromUcs4(&c, 1), i + 1 - at};
}

// Every reference a value cut from a page may hold, decoded in one pass from left to right: what a
// reference stands for is text, never read as the start of another reference ("&#38;#35;" is
// "&#35;"). Numeric references to printable characters, the entities, and (with `percentEscapes`)
// the percent escapes the pages use; CR and LF go.
QString withReferencesDecoded(const QString& text, bool percentEscapes = true)
{
    struct Reference {
        QLatin1String written;
        char16_t stands;
    };
    constexpr qsizetype kEntities = 5; // the entities come first in the table, the percent escapes after
    // Only these spellings of the percent escapes: "%3C" and "%2a" stay as written.
    static const Reference references[] = {
        {QLatin1String("&amp;"), u'&'}, {QLatin1String("&quot;"), u'"'}, {QLatin1String("&lt;"), u'<'},
        {QLatin1String("&gt;"), u'>'},  {QLatin1String("&pound;"), u'\u00A3'},
        {QLatin1String("%21"), u'!'},   {QLatin1String("%23"), u'#'},  {QLatin1String("%24"), u'$'},
        {QLatin1String("%28"), u'('},   {QLatin1String("%29"), u')'},  {QLatin1String("%27"), u'\''},
        {QLatin1String("%25"), u'%'},   {QLatin1String("%26"), u'&'},  {QLatin1String("%20"), u' '},
        {QLatin1String("%22"), u'"'},   {QLatin1String("%40"), u'@'},  {QLatin1String("%2A"), u'*'},
        {QLatin1String("%3c"), u'<'},   {QLatin1String("%3e"), u'>'},
    };
    const qsizetype known = percentEscapes ? qsizetype(std::size(references)) : kEntities;
    const auto referenceAt = [&text, known](qsizetype at) -> std::optional<std::pair<QString, qsizetype>> {
        if (QStringView(text).mid(at, 2) == QLatin1String("&#"))
            return numericReference(text, at);
        for (qsizetype k = 0; k < known; ++k) {
            const Reference& r = references[k];
            if (QStringView(text).mid(at, r.written.size()) == r.written)
                return std::pair{QString(QChar(r.stands)), r.written.size()};
        }
        return std::nullopt;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('&') || c == QLatin1Char('%')) {
            if (const auto reference = referenceAt(i)) {
                out += reference->first;
                i += reference->second;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace pagetext_detail

namespace pagetext_detail {

// The replacements that make eBay's tag spelling uniform, in the order they apply: each works on
// the text the ones before it left, every occurrence from left to right. No pattern can overlap
// itself (none starts with what it ends with), so "every occurrence" is well defined.
struct NormalizeStep {
    const char* find;    // nullptr: the no-break space
    const char* replace;
};
constexpr NormalizeStep kNormalizeSteps[] = {
    {"\r\n", ""},      {"<td>", "<TD>"},    {"</td>", "</TD>"}, {"<td", "<TD"},   {"&amp;", "&"},
    {"&nbsp;", ""},    {"<a>", "<A>"},      {"</a>", "</A>"},   {nullptr, " "},   {"&ssPageName=", "\""},
    {"&sspagename=", "\""}, {"%40", "@"},   {"<tr", "<TR"},     {"tr>", "TR>"},   {"<br", "<BR"},
    {"br>", "BR>"},    {"<b", "<B"},        {"b>", "B>"},       {"<a", "<A"},     {"<title", "<TITLE"},
    {"title>", "TITLE>"}, {"font>", "FONT>"}, {"<font", "<FONT"}, {"\t", ""},
};

// Whether `text` holds the Latin-1 `pattern` at `at`.
bool holdsAt(const QString& whole, qsizetype at, const char* pattern, qsizetype length)
{
    const QChar* text = whole.constData();
    if (at < 0 || at + length > whole.size())
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (text[at + i].unicode() != char16_t(static_cast<unsigned char>(pattern[i])))
            return false;
    }
    return true;
}

// Every occurrence of `find` replaced by the shorter or equal `replace`, left to right as
// QString::replace finds them, in place; false when there was none. The text is searched for the
// pattern's first character, which is rare in a page for the patterns that change its length ('\r',
// '&', '%', a tab).
bool replaceEach(QString& text, const char* find, const char* replace)
{
    const qsizetype findLength = qsizetype(std::strlen(find));
    const qsizetype replaceLength = qsizetype(std::strlen(replace));
    const QChar first = QLatin1Char(find[0]);
    const auto nextAt = [&](qsizetype from) {
        qsizetype at = text.indexOf(first, from);
        while (at >= 0 && !holdsAt(text, at, find, findLength))
            at = text.indexOf(first, at + 1);
        return at;
    };
    qsizetype at = nextAt(0);
    if (at < 0)
        return false;
    QChar* chars = text.data();
    qsizetype written = at;
    qsizetype read = at;
    while (at >= 0) {
        // The text between the last occurrence and this one moves down, then the replacement.
        std::copy(chars + read, chars + at, chars + written);
        written += at - read;
        for (qsizetype i = 0; i < replaceLength; ++i)
            chars[written++] = QLatin1Char(replace[i]);
        read = at + findLength;
        at = nextAt(read);
    }
    std::copy(chars + read, chars + text.size(), chars + written);
    text.truncate(written + (text.size() - read));
    return true;
}

// The place in `marker` of the character findMarker looks for: the first upper-case letter or digit,
// else the first character that is no tag punctuation or blank, else the first.
qsizetype anchorOf(QStringView marker)
{
    const auto rare = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
    const auto common = [](char16_t c) {
        switch (c) {
        case u'<': case u'>': case u'/': case u'=': case u'"': case u'\'': case u'-': case u'!': case u' ':
            return true;
        default:
            return false;
        }
    };
    for (qsizetype i = 0; i < marker.size(); ++i)
        if (rare(marker[i].unicode()))
            return i;
    for (qsizetype i = 0; i < marker.size(); ++i)
        if (!common(marker[i].unicode()))
            return i;
    return 0;
}

} // namespace pagetext_detail

qsizetype findMarker(QStringView text, QStringView marker, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype length = marker.size();
    if (from < 0)
        from += size;
    // A start further back than the text is long finds nothing, as where indexOf's answer is defined.
    if (from < 0 || length + from > size)
        return -1;
    if (length == 0)
        return from;
    const qsizetype anchor = pagetext_detail::anchorOf(marker);
    const QChar wanted = marker[anchor];
    // The anchor of a marker that still fits stands before this end.
    const QStringView searched = text.first(size - length + anchor + 1);
    for (qsizetype at = from + anchor;;) {
        at = searched.indexOf(wanted, at);
        if (at < 0)
            return -1;
        const qsizetype start = at - anchor;
        if (text.sliced(start, length) == marker)
            return start;
        at += 1;
    }
}

QString normalizehtml(const QString& page)
{
    using namespace pagetext_detail;
    // The patterns that keep the text's length only change the case of letters, and each starts with
    // '<' or ends with '>'; neither character is written or removed by them. So such a step is tried
    // only where the text has a '<' followed by its pattern's second character, or a '>' after its
    // next to last one, as one walk over the text found them (a step that changes the length has the
    // places found again). Changing a letter to upper case never makes a place for a later pattern,
    // whose letters are all lower case: a place is only ever spoiled, and each try looks at the text
    // as it is. Where a search per step read the whole page two dozen times, one walk reads it once.
    QString out = page;
    // The characters next to '<' or '>' that a pattern needs there; every other place is left alone.
    static constexpr char16_t kAfterOpen[] = {u't', u'/', u'a', u'b', u'f'};
    static constexpr char16_t kBeforeClose[] = {u'r', u'b', u'e', u't'};
    constexpr std::size_t kOpens = std::size(kAfterOpen);
    thread_local std::vector<qsizetype> places[std::size(kAfterOpen) + std::size(kBeforeClose)];
    const auto bucketOf = [](bool open, char16_t next) -> int {
        const char16_t* begin = open ? std::begin(kAfterOpen) : std::begin(kBeforeClose);
        const char16_t* end = open ? std::end(kAfterOpen) : std::end(kBeforeClose);
        const char16_t* found = std::find(begin, end, next);
        return found == end ? -1 : int(found - begin) + (open ? 0 : int(kOpens));
    };
    bool placesKnown = false;
    const auto findPlaces = [&] {
        for (std::vector<qsizetype>& bucket : places)
            bucket.clear();
        const QChar* text = out.constData();
        const qsizetype n = out.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'<' && i + 1 < n) {
                if (const int bucket = bucketOf(true, text[i + 1].unicode()); bucket >= 0)
                    places[bucket].push_back(i);
            } else if (c == u'>' && i > 0) {
                if (const int bucket = bucketOf(false, text[i - 1].unicode()); bucket >= 0)
                    places[bucket].push_back(i);
            }
        }
        placesKnown = true;
    };
    for (const NormalizeStep& step : kNormalizeSteps) {
        if (!step.find) {
            if (out.contains(kNoBreakSpace))
                out.replace(kNoBreakSpace, QLatin1Char(' '));
            continue;
        }
        const qsizetype length = qsizetype(std::strlen(step.find));
        const bool opensTag = step.find[0] == '<';
        const bool closesTag = step.find[length - 1] == '>';
        if (std::strlen(step.replace) != std::size_t(length) || (!opensTag && !closesTag)) {
            if (replaceEach(out, step.find, step.replace))
                placesKnown = false;
            continue;
        }
        if (!placesKnown)
            findPlaces();
        const int bucket = opensTag ? bucketOf(true, char16_t(step.find[1])) : bucketOf(false, char16_t(step.find[length - 2]));
        if (bucket < 0) {
            out.replace(QLatin1String(step.find), QLatin1String(step.replace));
            continue;
        }
        const qsizetype back = opensTag ? 0 : length - 1;
        QChar* text = nullptr;
        for (const qsizetype place : places[bucket]) {
            const qsizetype at = place - back;
            if (!holdsAt(out, at, step.find, length))
                continue;
            if (!text)
                text = out.data();
            for (qsizetype i = 0; i < length; ++i)
                text[at + i] = QLatin1Char(step.replace[i]);
        }
    }
    return out;
}

bool pageiswhole(const QString& page)
{
    return page.contains(QLatin1String("</html>"), Qt::CaseInsensitive);
}

CutResult cutpagevalue(const QString& page, const QString& m1, const QString& m2, const QString& m3,
                       const QString& m4)
{
    using pagetext_detail::findIn;
    // Views of the page until the value itself: a row's cells are cut a dozen times each.
    QStringView kept(page);
    qsizetype at = findIn(kept, m1);
    if (at < 0)
        return {};
    kept = kept.sliced(at + m1.size());
    at = findIn(kept, m2);
    if (at < 0)
        return {};
    kept = kept.first(at);
    at = findIn(kept, m3);
    if (at < 0)
        return {};
    kept = kept.sliced(at + m3.size());
    at = findIn(kept, m4);
    if (at < 0)
        return {};
    return {true, kept.first(at).toString()};
}

QString parsepagevalue(const QString& page, const QString& key, bool isdate, bool ismoney)
{
    QStringList list;
    const int n = getebayvarlist(list, key);
    if (n == 0) {
        // The key has more rows than a list holds. A download that cannot be had has told the seller
        // so: the reading operation stops as after a missing key, rather than ask again per value.
        setSetting(&Settings::ebayvarsstamp, QString());
        if (!downloadebayvars())
            throw EbayVarsStop("no usable eBay variables table for \"" + key.toStdString() + "\"");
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

QString cleanpagetext(QString& text)
{
    // Most values hold none of the characters changed below: they are only trimmed.
    const auto changes = [](QChar c) {
        switch (c.unicode()) {
        case u'\r': case u'\n': case u'&': case u'%': case 0x00A0: case 0x201C: case 0x201D: case 0x0093:
        case 0x0094: case 0x2013: case 0x0096:
            return true;
        default:
            return false;
        }
    };
    if (std::none_of(text.cbegin(), text.cend(), changes)) {
        text = pagetext_detail::trimBlanks(text);
        return text;
    }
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
    s = pagetext_detail::trimBlanks(s);

    s = pagetext_detail::withReferencesDecoded(s);
    text = s;
    return s;
}

QString cleanpagetext(const QString& text)
{
    QString copy = text;
    return cleanpagetext(copy);
}

QString htmlreferencesdecoded(const QString& text)
{
    return pagetext_detail::withReferencesDecoded(text, false);
}

QString pagecount(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    return number ? number->plainText() : text;
}

QString parsemoney(QString& text)
{
    QString s = pagetext_detail::trimBlanks(text);
    s.remove(pagetext_detail::kCrLf);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    s.remove(pagetext_detail::kNoBreakSpace);
    s.remove(QLatin1Char(','));
    cleanpagetext(s);
    static const QString removed[] = {
        QStringLiteral("GBP"), QStringLiteral(" "),  QStringLiteral("US"),  QStringLiteral("NT"),
        QStringLiteral("EUR"), QStringLiteral("$"),  QStringLiteral("AU"),  QStringLiteral("<b>"),
        QStringLiteral("</b>"), QStringLiteral("\u00A3"), QStringLiteral("C"),
    };
    // A removal whose first character the text does not hold removes nothing.
    for (const QString& r : removed)
        if (s.contains(r.front()))
            s.remove(r);
    s = pagetext_detail::trimBlanks(s);
    // The same exact reading as every money cell: every digit kept, halves away from zero.
    const std::optional<DecimalNumber> number = leadingDecimal(s, NumberRule::Cell);
    if (number && number->end == s.size())
        s = moneyText(*number);
    text = s;
    return s;
}

QString parsemoney(const QString& text)
{
    QString copy = text;
    return parsemoney(copy);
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

QString parseebaydate(QString& text)
{
    using namespace pagetext_detail;
    text.replace(kNoBreakSpace, QLatin1Char(' '));
    // Cut the zone letters (PST/PDT, EST/EDT, GMT, BST, AEST/AEDT) and whatever follows them.
    cutZone(text, QStringLiteral("P"));
    if (!text.contains(QLatin1String("AE")))
        cutZone(text, QStringLiteral("E"));
    cutZone(text, QStringLiteral("GM"));
    cutZone(text, QStringLiteral("B"));
    cutZone(text, QStringLiteral("AE"));

    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return nowText();
    QString datePart = trimBlanks(text.left(blank));
    const QString timePart = trimBlanks(text.mid(blank + 1));
    if (datePart.size() == 9) {
        const int y = datePart.right(2).toInt();
        datePart = datePart.left(7) + (y < 95 ? QStringLiteral("20") : QStringLiteral("19")) + datePart.right(2);
    }
    // A day written first ("10-Dec-2005") is moved behind its month. A date written with slashes is
    // in the US order already ("12/10/2005" is December 10) and keeps it.
    const QString third = datePart.mid(3, 3);
    if (!third.contains(QLatin1Char('-')) && !third.contains(QLatin1Char('/')))
        datePart = third + QLatin1Char('-') + datePart.left(2) + QLatin1Char('-') + datePart.right(4);
    const QDate date = readDatePart(datePart);
    const std::optional<QTime> time = readTimePart(timePart);
    if (!date.isValid() || !time)
        return nowText();
    // A wall-clock reading: kept in UTC so that adding hours never meets a daylight-saving gap.
    const QDateTime read(date, *time, Qt::UTC);
    return formatDateTimeText(read.addSecs(qint64(webg().dateparsehouroffset) * 3600));
}

QString parseebaydate(const QString& text)
{
    QString copy = text;
    return parseebaydate(copy);
}

} // namespace bm
