/*
 * Checks the functions that turn a web page's text into values: normalising tags, decoding
 * entities, reading money and dates, cutting by markers and looking a value up by its key. Tables
 * of named rows give an input and its exact result, and expectEachCase runs such rows for
 * functions that take a const QString&. Normalising, cutting, marker search and time reading are
 * also compared with a plain model of the rule over thousands of texts from a fixed number
 * sequence, so a failing text comes up again on the next run. parseebaydate depends on shared
 * state, the clock and webg().dateparsehouroffset, which its tests set before calling it. The
 * fixture at the end installs a marker table and sends one normalised page through parsepagevalue,
 * where the earlier steps meet.
 */
#include "webtestenv.h"

#include "core/helpers.h"
#include "platform/clock.h"
#include "platform/escapes.h"
#include "web/pagetext.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdint>
#include <initializer_list>
#include <utility>

using namespace bm;
using namespace bm::webtest;

namespace {

// One named row of a text function's table: what goes in and what must come out.
struct TextCase {
    const char* name;
    QString text;
    QString expected;
};

// The parameter's exact pointer type picks the overload: cleanpagetext and parsemoney also exist
// with a QString& argument, which a later test selects by its own pointer type. A failing row does
// not stop the loop, because EXPECT_EQ carries on, and SCOPED_TRACE puts the row's name into the
// failure message.
void expectEachCase(QString (*function)(const QString&), std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(function(c.text), c.expected);
    }
}

// Texts strung together from a few pieces by a fixed sequence, the same texts on every run.
class PieceTexts
{
public:
    PieceTexts(QStringList pieces, std::uint32_t seed) : m_pieces(std::move(pieces)), m_state(seed) {}

    // A linear congruential step: the unsigned multiplication and addition wrap modulo 2^32, which
    // is well defined, so the sequence is the same on any platform. The lowest eight bits are
    // dropped because the low bits of such a generator repeat after very few steps. The result
    // lies in 0 to bound - 1; a bound of 0 would divide by zero, so the piece list must not be
    // empty either.
    std::uint32_t next(std::uint32_t bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % bound;
    }

    // Up to `most` - 1 pieces.
    QString made(std::uint32_t most)
    {
        QString text;
        // The count is drawn first and may be 0, so empty texts occur too. As markers, these are
        // what exercise the empty marker rule in the cutting test.
        const std::uint32_t count = next(most);
        for (std::uint32_t k = 0; k < count; ++k)
            text += m_pieces.at(static_cast<qsizetype>(next(static_cast<std::uint32_t>(m_pieces.size()))));
        return text;
    }

private:
    QStringList m_pieces;
    // Shared by next() and made(), so an added, removed or reordered draw changes the texts that
    // follow it, and with them the number of hits that the tests compare with a minimum.
    std::uint32_t m_state;
};

// The changes are blind to what a tag is: "<b" is replaced wherever it stands, so "<body>" becomes
// "<Body>" and not "<BODY>". Closing tags such as "</tr>" change through the pattern "tr>". In the
// first row "&amp;" turns to "&" before "&nbsp;" is looked for, so "a&amp;nbsp;b" passes through
// "a&nbsp;b" and ends as "ab".
TEST(PageText, NormalizingMakesTagSpellingUniformByPlainReplacement)
{
    expectEachCase(normalizehtml, {
        {"an escaped entity vanishes whole", QStringLiteral("a&amp;nbsp;b"), QStringLiteral("ab")},
        {"bold tags", QStringLiteral("<b>Price</b>"), QStringLiteral("<B>Price</B>")},
        {"longer tag names are touched too", QStringLiteral("<body><address>"), QStringLiteral("<Body><Address>")},
        {"CR LF goes, lone CR and LF stay", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("ab\rc\nd")},
        {"cells, rows, line breaks, fonts, titles", QStringLiteral("<tr><td>x</td><td class=a><br><font>y</font></tr><title>t</title>"),
         QStringLiteral("<TR><TD>x</TD><TD class=a><BR><FONT>y</FONT></TR><TITLE>t</TITLE>")},
        {"page names become a quote, %40 an at sign", QStringLiteral("?a=1&ssPageName=x&sspagename=y %40"),
         QStringLiteral("?a=1\"x\"y @")},
        {"no-break space and tab", QStringLiteral("a\u00A0b\tc"), QStringLiteral("a bc")},
    });
}

// The normalising as a plain run of replacements over the whole text, one after the other: what a
// page must come out as however the normaliser finds the places to change.
QString normalizedByEachReplacementInTurn(const QString& page)
{
    // The order is part of the rule. "\r\n" goes first, so "<t\r\nd>" closes up to "<td>" and
    // still becomes "<TD>"; "\t" goes last, so "<t\td>" closes up too late and stays "<td>".
    // "&amp;" comes before "&nbsp;" and "&ssPageName=", which lets escaped forms of both match.
    // The nullptr row stands for the no-break space.
    static const char* const steps[][2] = {
        {"\r\n", ""},      {"<td>", "<TD>"},    {"</td>", "</TD>"}, {"<td", "<TD"},   {"&amp;", "&"},
        {"&nbsp;", ""},    {"<a>", "<A>"},      {"</a>", "</A>"},   {nullptr, " "},   {"&ssPageName=", "\""},
        {"&sspagename=", "\""}, {"%40", "@"},   {"<tr", "<TR"},     {"tr>", "TR>"},   {"<br", "<BR"},
        {"br>", "BR>"},    {"<b", "<B"},        {"b>", "B>"},       {"<a", "<A"},     {"<title", "<TITLE"},
        {"title>", "TITLE>"}, {"font>", "FONT>"}, {"<font", "<FONT"}, {"\t", ""},
    };
    QString out = page;
    for (const auto& step : steps) {
        // This test must come before the general branch: the nullptr row has no pattern, and an
        // empty pattern would not find the no-break space. It is replaced as a single QChar
        // instead.
        if (!step[0])
            out.replace(QChar(0x00A0), QLatin1Char(' '));
        else
            out.replace(QLatin1String(step[0]), QLatin1String(step[1]));
    }
    return out;
}

TEST(PageText, NormalizingEqualsTheReplacementsOneAfterAnother)
{
    // Texts made of the patterns' pieces, so that one step's change makes or spoils another's match:
    // a CR LF or an escaped entity that joins a tag once removed, "<fontr>" whose "tr>" comes first,
    // "&amp;amp;" replaced once, tags next to the text's ends.
    const QStringList pieces = {
        "<", ">", "/", "t", "d", "r", "b", "a", "i", "tle", "title", "fon", "font", "&", "amp;", "nbsp;",
        "\r", "\n", "\r\n", "\t", "%", "40", "%40", "ssPageName=", "sspagename=", "\u00A0", "x", " ", "T",
        "<td", "tr>", "<b", "b>", "&amp;", "&nbsp;", "\u00e9", "\U0001F600"};
    // The same generator step as in PieceTexts, with a state of its own, so draws made here leave
    // the other tests' texts alone.
    std::uint32_t state = 20051210;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // Gives 0 to 13 pieces. Short texts keep the pieces close enough together to form, join or
        // spoil a pattern, and a failing text stays readable.
        const std::uint32_t count = next(14);
        for (std::uint32_t k = 0; k < count; ++k)
            text += pieces.at(static_cast<qsizetype>(next(static_cast<std::uint32_t>(pieces.size()))));
        ASSERT_EQ(normalizehtml(text), normalizedByEachReplacementInTurn(text)) << qPrintable(text);
    }
    // A whole page of the seller's list, its tags in lower case and its lines ended by CR LF.
    QString page = QStringLiteral("<html><head><title>List</title></head><body><table>\r\n");
    // Both "%1" in a row take the row number, because arg() replaces each occurrence of the
    // lowest-numbered marker. Row 7 holds "item=7&amp;ssPageName=x", which must come out as
    // item=7"x. The many changes in one long text cover what the short texts above cannot: places
    // to change that lie far apart and run on through a whole page.
    for (int row = 0; row < 300; ++row)
        page += QStringLiteral("<tr><td><a href=\"/itm?item=%1&amp;ssPageName=x\">%1</a></td><td>&nbsp;<b>9.99</b>"
                               "<br><font size=2>\u00A0Ends\tsoon</font></td></tr>\r\n").arg(row);
    page += QStringLiteral("</table></body></html>");
    EXPECT_EQ(normalizehtml(page), normalizedByEachReplacementInTurn(page));
}

// Unlike normalizehtml, which deletes a CR LF, this turns it into a blank: "a\r\nb" gives "a b",
// not "ab". Blanks are trimmed before lone line breaks are removed, so "\nTom \r" keeps its inner
// blank and ends as "Tom ". References stay as written where the number is no usable character:
// 55296 is 0xD800, a surrogate, 1114112 is 0x110000, one past the last code point, and 150 is
// 0x96, a control character.
TEST(PageText, CleanpagetextDecodesEntitiesReferencesAndEscapes)
{
    expectEachCase(cleanpagetext, {
        {"entity and reference", QStringLiteral("Tom &amp; Jerry&#33;"), QStringLiteral("Tom & Jerry!")},
        {"percent blank", QStringLiteral("a%20b"), QStringLiteral("a b")},
        {"quote and apostrophe references", QStringLiteral("&#34;it&#39;s&#34;"), QStringLiteral("\"it's\"")},
        {"curly quotes and en dash", QStringLiteral("\u201Cx\u201D \u2013 y"), QStringLiteral("\"x\" - y")},
        {"CR LF becomes a blank, then trimmed", QStringLiteral("  a\r\nb  "), QStringLiteral("a b")},
        {"named entities", QStringLiteral("&lt;b&gt; &quot;q&quot; &pound;5"), QStringLiteral("<b> \"q\" \u00A35")},
        {"only lower-case %3c and %3e", QStringLiteral("%3c%3e%3C%2A%40"), QStringLiteral("<>%3C*@")},
        {"only blanks are trimmed: tabs at the ends stay", QStringLiteral(" \tTom\t "), QStringLiteral("\tTom\t")},
        {"a line break at an end is cut by the later steps, not by the trim", QStringLiteral("\nTom \r"),
         QStringLiteral("Tom ")},
        // What a Windows-1252 page cannot carry comes as a reference; a title keeps its letters.
        {"references to any character", QStringLiteral("&#9733; Star &#8593; Caf&#233; &#x65E5;&#X672C;"),
         QStringLiteral("\u2605 Star \u2191 Caf\u00E9 \u65E5\u672C")},
        {"a character beyond the basic plane", QStringLiteral("&#128512;!"), QString::fromUcs4(U"\U0001F600!")},
        {"control characters and non-characters stay as written",
         QStringLiteral("a&#0;b&#7;c&#55296;d&#1114112;e&#150;"), QStringLiteral("a&#0;b&#7;c&#55296;d&#1114112;e&#150;")},
    });
}

// A reference's output is text, not another reference: "&#38;#35;" is the text "&#35;", as a
// title that shows "&#35;" is written on a page.
TEST(PageText, CleanpagetextDecodesEachReferenceOnceLeftToRight)
{
    expectEachCase(cleanpagetext, {
        {"a numeric reference to an ampersand", QStringLiteral("&#38;#35;"), QStringLiteral("&#35;")},
        {"a numeric reference to a percent sign", QStringLiteral("&#37;21 off"), QStringLiteral("%21 off")},
        {"an ampersand entity", QStringLiteral("Fish &amp;lt;Chips&amp;gt;"), QStringLiteral("Fish &lt;Chips&gt;")},
        {"an ampersand entity before a numeric reference", QStringLiteral("&amp;#33;"), QStringLiteral("&#33;")},
        {"a percent escape of an ampersand", QStringLiteral("%26amp; %26#33;"), QStringLiteral("&amp; &#33;")},
        {"a percent escape of a percent sign", QStringLiteral("50%2521"), QStringLiteral("50%21")},
        {"a reference to an ampersand before an entity", QStringLiteral("&#38;quot;"), QStringLiteral("&quot;")},
        {"references side by side", QStringLiteral("&#35;%23&amp;&#x26;"), QStringLiteral("##&&")},
    });
}

// The functions whose argument the caller's variable is: each leaves its variable as the reading
// steps leave it, and answers as before.
TEST(PageText, TheReferenceArgumentsChangeTheCallersVariable)
{
    // With the zone and the time fixed, a date that cannot be read gives a known text instead of
    // the real time. The offset is set to 0 because parseebaydate would otherwise shift the hours
    // of the two date rows.
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
    bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7), QTimeZone(QByteArrayLiteral("UTC"))));
    webg().dateparsehouroffset = 0;
    const struct {
        const char* name;
        // The non-const reference selects the overloads that write back into their argument. The
        // result and the variable are stated separately because they can differ: parseebaydate
        // returns the year as 2005 but leaves "05" in the variable, and urlencode returns "%20"
        // for blanks that stay blanks in the variable.
        QString (*function)(QString&);
        QString text;
        QString result;
        QString variable;
    } cases[] = {
        {"urlencode trims blanks from the variable", urlencode, QStringLiteral("  a b&c \t "),
         QStringLiteral("a%20b%26c%20\t"), QStringLiteral("a b&c \t")},
        {"cleanpagetext leaves the cleaned text", cleanpagetext, QStringLiteral(" Tom &amp; Jerry%21 "),
         QStringLiteral("Tom & Jerry!"), QStringLiteral("Tom & Jerry!")},
        {"parsemoney leaves the money text", parsemoney, QStringLiteral(" US $1,234.5 "), QStringLiteral("1234.50"),
         QStringLiteral("1234.50")},
        {"parsemoney leaves text that is no number cleaned", parsemoney, QStringLiteral("US $n/a"),
         QStringLiteral("n/a"), QStringLiteral("n/a")},
        {"parseebaydate cuts the zone from the variable", parseebaydate, QStringLiteral("Dec-10-05 14:30:00 PST"),
         QStringLiteral("Dec-10-2005 14:30:00"), QStringLiteral("Dec-10-05 14:30:00")},
        {"parseebaydate: a no-break space becomes a blank in the variable too", parseebaydate,
         QStringLiteral("Dec-10-2005\u00A014:30:00"), QStringLiteral("Dec-10-2005 14:30:00"),
         QStringLiteral("Dec-10-2005 14:30:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are const, so the function gets a copy it may change. The call has to come
        // before the check of the variable, which looks at what the call left there.
        QString variable = c.text;
        EXPECT_EQ(c.function(variable), c.result);
        EXPECT_EQ(variable, c.variable);
    }
}

// An amount below one has no leading zero, so "C $0.5" gives ".50". A comma separates thousands
// and a point is the decimal point even after EUR: "3.456" is rounded to "3.46". The row ending in
// "789.005" must give "789.01", which needs decimal arithmetic, since a double holds only about 15
// to 17 significant digits, and a half that rounds up.
TEST(PageText, ParsemoneyGivesTwoDecimalsWithoutCurrencyOrSeparators)
{
    expectEachCase(parsemoney, {
        {"US dollars with thousands", QStringLiteral("US $1,234.50"), QStringLiteral("1234.50")},
        {"Canadian half dollar", QStringLiteral("C $0.5"), QStringLiteral(".50")},
        {"pounds by code", QStringLiteral("GBP 12.00"), QStringLiteral("12.00")},
        {"pound sign entity", QStringLiteral("&pound;7"), QStringLiteral("7.00")},
        {"euros and bold", QStringLiteral("<b>EUR 3.456</b>"), QStringLiteral("3.46")},
        {"Australian", QStringLiteral("AU $ 99"), QStringLiteral("99.00")},
        {"not a number comes back cleaned", QStringLiteral("US $n/a"), QStringLiteral("n/a")},
        {"a large amount stays exact", QStringLiteral("$98,765,432.19"), QStringLiteral("98765432.19")},
        {"an amount of more than fifteen digits keeps every one", QStringLiteral("$1,234,567,890,123,456,789.005"),
         QStringLiteral("1234567890123456789.01")},
        {"leading zeros", QStringLiteral("US $0000000000000000012.50"), QStringLiteral("12.50")},
    });
}

// The zone's name is cut off and does not shift the time; only the offset does. "14:30:00 PST"
// with offset 0 stays 14:30, while 14:30 GMT with offset -8 gives 06:30, and 03:00 on the first of
// January with -8 goes back over the day, month and year to 19:00 on Dec-31-2005. A text that is
// no date gives the clock's time without the offset: the "soon 12" row has offset 5 and still
// expects 09:08:07.
TEST(PageText, ParseebaydateReadsEbayDatesIntoTheDateForm)
{
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
    bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7), QTimeZone(QByteArrayLiteral("UTC"))));
    // The fixed clock's time in the date form, so a row expecting this text says that the input
    // was refused as a date.
    const QString now = QStringLiteral("Mar-05-2024 09:08:07");
    const struct { const char* name; QString text; int offset; QString expected; } cases[] = {
        {"two-digit year, Pacific zone", QStringLiteral("Dec-10-05 14:30:00 PST"), 0, QStringLiteral("Dec-10-2005 14:30:00")},
        {"day first, GMT, offset -8", QStringLiteral("10-Dec-2005 14:30:00 GMT"), -8, QStringLiteral("Dec-10-2005 06:30:00")},
        {"two-digit year from 95 is the 1900s", QStringLiteral("Dec-10-98 01:00:00 PDT"), 0, QStringLiteral("Dec-10-1998 01:00:00")},
        {"British summer time, offset crossing midnight", QStringLiteral("01-Jan-2006 03:00:00 BST"), -8,
         QStringLiteral("Dec-31-2005 19:00:00")},
        {"Australian eastern", QStringLiteral("Jan-02-2006 10:00:00 AEDT"), 0, QStringLiteral("Jan-02-2006 10:00:00")},
        {"eastern", QStringLiteral("Feb-03-2006 11:12:13 EST"), 0, QStringLiteral("Feb-03-2006 11:12:13")},
        {"no-break space between date and time", QStringLiteral("Dec-10-2005\u00A014:30:00 PST"), 0,
         QStringLiteral("Dec-10-2005 14:30:00")},
        {"no time gives the computer's time", QStringLiteral("Dec-10-2005"), 0, now},
        {"not a date gives the computer's time", QStringLiteral("soon 12"), 5, now},
        // Numbers in a date are in the US order: month, day, year.
        {"US order with slashes", QStringLiteral("12/10/2005 14:30:00"), 0, QStringLiteral("Dec-10-2005 14:30:00")},
        {"US order, no seconds", QStringLiteral("01/10/2006 09:05"), 0,
         QStringLiteral("Jan-10-2006 09:05:00")},
        {"US order with dashes", QStringLiteral("12-10-2005 14:30:00"), 0, QStringLiteral("Dec-10-2005 14:30:00")},
        {"year first", QStringLiteral("2005-12-10 14:30:00"), 0, QStringLiteral("Dec-10-2005 14:30:00")},
        {"a one-digit day before its month", QStringLiteral("1-Dec-2005 14:30:00 GMT"), 0,
         QStringLiteral("Dec-01-2005 14:30:00")},
        {"twelve-hour clock before noon", QStringLiteral("Dec-10-2005 9:30 AM"), 0, QStringLiteral("Dec-10-2005 09:30:00")},
        // What the reading steps leave unreadable is not guessed at.
        {"doubled separators", QStringLiteral("Dec--10-2005 14:30:00"), 0, now},
        {"separators of two kinds", QStringLiteral("12/10-2005 14:30:00"), 0, now},
        {"points are no date separators", QStringLiteral("10.12.2005 14:30:00"), 0, now},
        {"a time found elsewhere in the text", QStringLiteral("Dec-10-2005 at 14:30:00"), 0, now},
        {"a time before the date", QStringLiteral("14:30:00 Dec-10-2005"), 0, now},
        {"words after the time", QStringLiteral("Dec-10-2005 14:30:00 ends soon"), 0, now},
        {"a tab before the time is no blank", QStringLiteral("Dec-10-2005 \t14:30:00 PST"), 0, now},
        {"a weekday in front", QStringLiteral("Saturday Dec-10-2005 14:30:00"), 0, now},
        {"no such day", QStringLiteral("Feb-30-2005 10:00:00"), 0, now},
        {"a three-digit year", QStringLiteral("12/10/205 10:00:00"), 0, now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function reads the offset from this shared setting and not from an argument, so it
        // has to be in place before the call.
        webg().dateparsehouroffset = c.offset;
        EXPECT_EQ(parseebaydate(c.text), c.expected);
    }
    // The setting outlasts the loop, so it goes back to 0; otherwise the last row's offset would
    // remain for whatever reads a date next.
    webg().dateparsehouroffset = 0;
}

TEST(PageText, ADatesTimeIsReadAsItsPatternReadsIt)
{
    // The time after a date's blank: "h:mm" or "h:mm:ss", AM or PM after it with one blank at most, a
    // single line break allowed at its end; anything else makes the date the computer's time. The
    // pattern here is the rule; texts made of its pieces must read alike. (No "P", "E", "B" or "GM":
    // the zone cutting takes them first.)
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
    bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7), QTimeZone(QByteArrayLiteral("UTC"))));
    webg().dateparsehouroffset = 0;
    // Without the multiline option "$" also matches just before one final line break, so "10:30\n"
    // is a time and "10:30\n\n" is not. "\d" takes ASCII digits only here, which is why the
    // Arabic-Indic digit among the pieces must spoil a time. The blank belongs to the AM or PM
    // group, so "10:30 \n" fails. Being static, the pattern can be used in the lambda without a
    // capture.
    static const QRegularExpression rule(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?: ?([AaPp][Mm]))?$"));
    const auto byTheRule = [](const QString& time) {
        const QRegularExpressionMatch m = rule.match(time);
        if (!m.hasMatch())
            return QStringLiteral("Mar-05-2024 09:08:07");
        int hour = m.captured(1).toInt();
        const QString half = m.captured(4).toUpper();
        if (!half.isEmpty()) {
            // With AM or PM the hour must be 1 to 12, so "0:00 AM" and "13:00 am" are refused
            // although 0 and 13 are good hours on a 24-hour clock.
            if (hour < 1 || hour > 12)
                return QStringLiteral("Mar-05-2024 09:08:07");
            // The remainder turns 12 into 0 before the half day is added: 12 am gives 0, 12 pm
            // gives 0 + 12 = 12 and 2 pm gives 2 + 12 = 14.
            hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
        }
        // Missing seconds are an empty capture, which toInt() reads as 0, so "9:05" becomes
        // 09:05:00. The pattern lets through numbers that are too large, such as "24:00" and
        // "9:60"; the QTime made from them is invalid, and the check below turns that into the
        // clock's time.
        const QTime read(hour, m.captured(2).toInt(), m.captured(3).toInt());
        return read.isValid() ? QStringLiteral("Dec-10-2005 ") + read.toString(QStringLiteral("HH:mm:ss"))
                              : QStringLiteral("Mar-05-2024 09:08:07");
    };
    // The colon is listed twice, which doubles its share of the draws. A time needs at least one
    // colon, so this makes more of the texts come near a readable time.
    const QStringList pieces = {"1", "2", "0", "5", "9", "12", ":", ":", " ", "AM", "am", "pm", "pM", "a", "m", "\n", "x", "\u0663"};
    std::uint32_t state = 1430;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    // Hand-picked edges that run before the drawn texts: noon and midnight, hours out of range,
    // too many or too few digits, two blanks before "am" and line breaks at the end.
    QStringList times = {"", "9:05", "09:05:59", "12:00 am", "12:00pm", "13:00 am", "0:00 AM", "24:00", "9:60",
                         "123:45", "1:2", "10:30:4", "10:30  am", "10:30\n", "10:30\n\n", "10:30 \n", "10:30am\n"};
    for (int i = 0; i < 20000; ++i) {
        QString time;
        // Gives 1 to 8 pieces, since the empty time is already in the list above. From the state
        // 1430 the first draw is 13258495 % 8 = 7, so the first drawn text has 8 pieces.
        const std::uint32_t count = 1 + next(8);
        for (std::uint32_t k = 0; k < count; ++k)
            time += pieces.at(static_cast<qsizetype>(next(static_cast<std::uint32_t>(pieces.size()))));
        times.append(time);
    }
    for (const QString& time : times) {
        // The date's own reading trims the blanks around the time first.
        const QString trimmed = bm::trimBlanks(time);
        // An empty time after the date's blank means midnight. That differs from "Dec-10-2005"
        // with no blank after it, which gives the clock's time in the table of dates above.
        ASSERT_EQ(parseebaydate(QStringLiteral("Dec-10-2005 ") + time), trimmed.isEmpty() ? QStringLiteral("Dec-10-2005 00:00:00") : byTheRule(trimmed))
            << qPrintable(time);
    }
}

// More lenient than parseebaydate: a weekday in front is accepted, and a date without a time is
// midnight and not the clock's time. Text that cannot be read gives an invalid QDateTime, which
// the rows state as QDateTime(). A half day still needs an hour from 1 to 12, so "13:00 PM" is
// refused and not taken as 13:00.
TEST(PageText, EnglishDateTextsAreReadWhateverTheirLayout)
{
    const QDateTime dec10 = QDateTime(QDate(2005, 12, 10), QTime(14, 30), Qt::UTC);
    const struct { const char* name; QString text; QDateTime expected; } cases[] = {
        {"the program's own form", QStringLiteral("Dec-10-2005 14:30:00"), dec10},
        {"long month, comma, twelve-hour clock", QStringLiteral("December 10, 2005 2:30 PM"), dec10},
        {"numeric, month first, no seconds", QStringLiteral("12/10/2005 14:30"), dec10},
        {"weekday first", QStringLiteral("Saturday Dec-10-2005 14:30:00"), dec10},
        {"day first", QStringLiteral("10-Dec-2005 14:30:00"), dec10},
        {"no time is midnight", QStringLiteral("Dec-10-2005"), QDateTime(QDate(2005, 12, 10), QTime(0, 0), Qt::UTC)},
        {"12 AM is midnight", QStringLiteral("Dec-10-2005 12:05 AM"), QDateTime(QDate(2005, 12, 10), QTime(0, 5), Qt::UTC)},
        {"no such day", QStringLiteral("Feb-30-2005 10:00:00"), QDateTime()},
        {"13 PM", QStringLiteral("Dec-10-2005 13:00 PM"), QDateTime()},
        {"no such hour", QStringLiteral("Dec-10-2005 25:00:00"), QDateTime()},
        {"not a date", QStringLiteral("not a date, at all"), QDateTime()},
        {"unknown month", QStringLiteral("Foo-10-2005 10:00:00"), QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readEnglishDateTime(c.text), c.expected);
    }
}

// The markers alternate: m1 and m3 keep what follows them, m2 and m4 what comes before them. In
// the typical row "Price:" leaves "</TD><TD><B>US $5.00</B></TD>", "</B>" shortens it to
// "</TD><TD><B>US $5.00", "<B>" leaves "US $5.00" and "$" leaves "US ". An empty marker counts as
// found at the start, so as m1 or m3 it cuts nothing and as m2 or m4 it empties the value.
TEST(PageText, CuttingFollowsTheFourMarkersAndTheEmptyMarkerRule)
{
    const QString page = QStringLiteral("<TD>Price:</TD><TD><B>US $5.00</B></TD>");
    const struct { const char* name; QString m[4]; bool found; QString value; } cases[] = {
        {"m2 missing after m1", {QStringLiteral("Price:"), QStringLiteral("</TD><TD>x"), QString(), QString()}, false, {}},
        {"typical cut", {QStringLiteral("Price:"), QStringLiteral("</B>"), QStringLiteral("<B>"), QStringLiteral("$")}, true,
         QStringLiteral("US ")},
        {"empty m1 and m3 cut nothing", {QString(), QStringLiteral("</TD>"), QString(), QStringLiteral(":")}, true,
         QStringLiteral("<TD>Price")},
        {"empty m2 makes the value empty and m4 then fails", {QStringLiteral("Price:"), QString(), QString(), QStringLiteral("x")},
         false, {}},
        {"empty m4 gives an empty value", {QStringLiteral("Price:"), QStringLiteral("</B>"), QStringLiteral("<B>"), QString()}, true,
         QString()},
        {"m1 missing", {QStringLiteral("Cost:"), QString(), QString(), QString()}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CutResult cut = cutpagevalue(page, c.m[0], c.m[1], c.m[2], c.m[3]);
        EXPECT_EQ(cut.found, c.found);
        if (c.found) {
            EXPECT_EQ(cut.value, c.value);
        }
    }
}

// The cut by the four markers as plain searches would make it (the empty marker rule as above).
CutResult cutBySearches(const QString& page, const QString (&m)[4])
{
    QString kept = page;
    for (int i = 0; i < 4; ++i) {
        // The check comes before each cut and not after the last one. A value emptied by m1, m2 or
        // m3 therefore fails even if the next marker is empty, while one emptied by m4 is still a
        // found value.
        if (kept.isEmpty())
            return {};
        const qsizetype at = m[i].isEmpty() ? 0 : kept.indexOf(m[i]);
        if (at < 0)
            return {};
        // For i = 0 and 2 the text after the marker is kept, so the marker's length is skipped;
        // for i = 1 and 3 the text before it is kept.
        kept = i % 2 == 0 ? kept.mid(at + m[i].size()) : kept.left(at);
    }
    return {true, kept};
}

TEST(PageText, CuttingFindsEachMarkerWherePlainSearchesFindIt)
{
    // Texts and markers made of the same pieces: a marker's first character found where the rest
    // does not follow, a marker at the text's end or cut short by it, repeated and overlapping ones
    // ("<<B"), characters beyond the Basic Multilingual Plane.
    const QStringList pieces = {"<", "B", ">", "</", "<B", "B>", "$", "5", "\u00A0", "\U0001F600"};
    PieceTexts texts(pieces, 20060101u);
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString page = texts.made(24);
        // A braced list is evaluated from left to right, so the four draws come in a fixed order.
        // The first three markers have up to two pieces and m4 has at most one.
        const QString m[4] = {texts.made(3), texts.made(3), texts.made(3), texts.made(2)};
        const CutResult cut = cutpagevalue(page, m[0], m[1], m[2], m[3]);
        const CutResult expected = cutBySearches(page, m);
        ASSERT_EQ(cut.found, expected.found) << qPrintable(page + QStringLiteral(" | ") + m[0] + " | " + m[1] + " | " + m[2] + " | " + m[3]);
        ASSERT_EQ(cut.value, expected.value) << qPrintable(page);
        found += cut.found ? 1 : 0;
    }
    // Guards the comparison itself: if nearly all cuts failed, both sides would agree without a
    // value ever having been compared.
    EXPECT_GT(found, 500) << "the texts find values often enough to compare them";
}

TEST(PageText, MarkersAreFoundWherePlainSearchesFindThem)
{
    // Markers whose looked-for character is upper case, lower case, punctuation only or beyond the
    // Basic Multilingual Plane; texts where it stands without the rest of the marker, at the text's
    // end, overlapping itself ("TTD" in "TTTD"); starting places before, inside and past the text.
    const QStringList pieces = {"<", "T", "D", ">", "</", "<TD", "TD>", "r", "-", "!", "5", "\U0001F600"};
    PieceTexts texts(pieces, 20061217u);
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString text = texts.made(24);
        const QString marker = texts.made(4);
        // The draw runs from 0 to size + 2, so the start runs from -1 to size + 1: for five code
        // units, -1 to 6. A start of -1 counts from the end, as in QString::indexOf, and means the
        // last code unit. The added 3 also keeps the bound above zero for an empty text.
        const qsizetype from = static_cast<qsizetype>(texts.next(static_cast<std::uint32_t>(text.size()) + 3)) - 1;
        const qsizetype expected = text.indexOf(marker, from);
        ASSERT_EQ(findMarker(text, marker, from), expected)
            << qPrintable(text + QStringLiteral(" | ") + marker + QStringLiteral(" | ") + QString::number(from));
        // Empty markers are left out of the count, as they match without any real search and would
        // make the minimum below easier to reach.
        found += expected >= 0 && !marker.isEmpty() ? 1 : 0;
    }
    EXPECT_GT(found, 2000) << "the texts hold their markers often enough to compare the places";
    // A start further back than the text is long finds nothing: no search starts before the text.
    EXPECT_EQ(findMarker(QStringLiteral("abcdefghij"), QStringLiteral("abcdefg"), -15), -1);
    // Here -15 + 10 = -5 lies before the text. "abc" does stand at 0, so a search that moved the
    // start up to 0 would return 0 and not the expected -1.
    EXPECT_EQ(findMarker(QStringLiteral("abcdefghij"), QStringLiteral("abc"), -15), -1);
}

// Supplies the marker table that parsepagevalue looks its keys up in. Rows with the same key are
// alternatives in order, c1 to c4 are the four markers of the cut, and c5 is empty throughout. The
// tags are in upper case, so they match only a page that has been through normalizehtml; the raw
// "<b>" in the test's page would not be found.
class PageValues : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        installTable(QStringLiteral("key\tc1\tc2\tc3\tc4\tc5\n"
                                    "bid\tPrice:\t</TR>\t<B>\t</B>\t\n"
                                    "bid\tCurrent bid:\t</TR>\t<B>\t</B>\t\n"
                                    "email\tEmail:\t</TR>\t<TD>\t</TD>\t\n"
                                    "email\tContact:\t</TR>\t<TD>\t</TD>\t\n"
                                    "ended\tThis listing has\tended\t\t\t\n"
                                    "reserve\tReserve\tnot met\t\t\t\n"
                                    "description\t<TITLE>\t</TITLE>\t\t - eBay\t\n"
                                    "enddate\tEnds:\t</TR>\t<B>\t</B>\t\n"
                                    "title\t<TITLE>\t</TITLE>\t\t - eBay\t\n"));
    }
};

// The third and fourth arguments choose the form of the value: false and true give the bid as
// money, true and false give the end date in the date form, and without them the value is cleaned
// text.
TEST_F(PageValues, ValuesComeFromTheFirstGroupThatMatchesInTheirForm)
{
    const QString page = normalizehtml(QStringLiteral(
        "<title>Blue &amp;#33; Vase - eBay</title><tr><td>Price:</td><td>no bold here</td></tr><tr><td>Current bid:</td><td><b>US $1,250.5</b></td></tr>"
        "<tr><td>Email:</td><td>private</td></tr><tr><td>Contact:</td><td>bob%40example.com</td></tr>"
        "<tr><td>Ends:</td><td><b>Dec-10-05 14:30:00 PST</b></td></tr>"));
    // The first group finds "Price:" but not its m3 ("<B>") before "</TR>", so the second gives the bid.
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("bid"), false, true), QStringLiteral("1250.50"));
    // The first email group does cut a value, "private", but it does not have the form of an
    // address, so the search goes on to "Contact:". The "%40" there is already an at sign after
    // normalizehtml.
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("email")), QStringLiteral("bob@example.com"));
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("enddate"), true, false), QStringLiteral("Dec-10-2005 14:30:00"));
    // Two steps decode this title: normalizehtml turns "&amp;#33;" into "&#33;", and the cleaning
    // of the value turns that into "!". The empty m3 cuts nothing, and m4 drops the site's name
    // from the end.
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("title")), QStringLiteral("Blue ! Vase"));
    // What a missing value looks like depends on the key: "False" for ended, an empty string for
    // reserve and "ERROR|" for description.
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("ended")), QStringLiteral("False"));
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("reserve")), QString());
    EXPECT_EQ(parsepagevalue(QStringLiteral("nothing here"), QStringLiteral("description")), QStringLiteral("ERROR|"));
    // With m3 and m4 empty, the cutting rules leave an empty value that still counts as found. The
    // answer "True", like the "1" for reserve, therefore tells that the markers are there and is
    // not text from the page.
    EXPECT_EQ(parsepagevalue(QStringLiteral("This listing has ended. Reserve not met"), QStringLiteral("ended")),
              QStringLiteral("True"));
    EXPECT_EQ(parsepagevalue(QStringLiteral("This listing has ended. Reserve not met"), QStringLiteral("reserve")),
              QStringLiteral("1"));
}

} // namespace
