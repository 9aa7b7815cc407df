/*
 * Checks the text encoders of the escapes module against tables of literal results, one row per
 * input. A row carries the input and what two related encoders make of it, so a difference between
 * the two shows side by side. Each test walks its table under SCOPED_TRACE, which puts the row's
 * name in a failure message, and uses EXPECT so that one wrong row does not hide the next. The
 * tests share no state, and the order of the rows has no effect on a result.
 */
#include "platform/escapes.h"

#include <gtest/gtest.h>

namespace {

using bm::percentEncoded;
using bm::urlencode;

// A text and what two forms of one context make of it.
struct TwoForms {
    const char* name;
    QString text;
    QString first;
    QString second;
};

// The two address encoders side by side: eBay's given set, and the full encoding of the parts this
// program builds itself. Both encode a "%" again: text is text, never an escape taken as written.
TEST(Escapes, AddressesEncodeTheirOwnSetAndEncodeEscapesAgain)
{
    // The eBay form trims only spaces: " a b&c " loses its outer two and keeps the inner one as
    // %20. It encodes a line break only as the pair CR LF, so in "a\r\r\nb" the first CR stays and
    // the pair after it becomes %0D%0A.
    const TwoForms cases[] = { // ebay, full
        {"empty", "", "", ""},
        {"blanks at both ends trimmed by eBay's form only", " a b&c ", "a%20b%26c", "%20a%20b%26c%20"},
        {"plus encoded, equals kept by eBay's form", "1+1=2", "1%2B1=2", "1%2B1%3D2"},
        {"CR LF", "one\r\ntwo", "one%0D%0Atwo", "one%0D%0Atwo"},
        {"a lone CR or LF stays for eBay, CR LF after a CR too", "a\r\r\nb\n\rc", "a\r%0D%0Ab\n\rc",
         "a%0D%0D%0Ab%0A%0Dc"},
        {"only blanks are trimmed: a closing line break and a leading tab stay", " \tline\r\n ", "\tline%0D%0A",
         "%20%09line%0D%0A%20"},
        {"eBay's whole set", "x\"#@!&$`~^()+[]{}*?%;<>|\\'y",
         "x%22%23%40%21%26%24%60%7E%5E%28%29%2B%5B%5D%7B%7D%2A%3F%25%3B%3C%3E%7C%5C%27y",
         "x%22%23%40%21%26%24%60~%5E%28%29%2B%5B%5D%7B%7D%2A%3F%25%3B%3C%3E%7C%5C%27y"},
        {"path and separators", "a-b_c.d/e:f,g", "a-b_c.d/e:f,g", "a-b_c.d%2Fe%3Af%2Cg"},
        {"already escaped", "50%25 off", "50%2525%20off", "50%2525%20off"},
        {"beyond ASCII: as it is for eBay, UTF-8 bytes otherwise", "Caf\u00E9 \u65E5\u672C", "Caf\u00E9%20\u65E5\u672C",
         "Caf%C3%A9%20%E6%97%A5%E6%9C%AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(urlencode(c.text), c.first);
        EXPECT_EQ(percentEncoded(c.text), c.second);
    }
    // The second argument lists characters to leave as they are; without it the @ would become %40
    // and the + would become %2B.
    EXPECT_EQ(percentEncoded("me+you@host.example", "@+"), "me+you@host.example");
}

// The element form is also the double-quoted attribute form; only the attribute form is safe inside
// single quotes.
TEST(Escapes, HtmlEscapesMarkupAndTheQuoteOfItsContext)
{
    const TwoForms cases[] = { // element, attribute
        {"empty", "", "", ""},
        {"ampersand and tags", "Pots & Pans <Set of 3>", "Pots &amp; Pans &lt;Set of 3&gt;",
         "Pots &amp; Pans &lt;Set of 3&gt;"},
        {"both quotes", "say \"hi\", it's", "say &quot;hi&quot;, it's", "say &quot;hi&quot;, it&#39;s"},
        {"already escaped", "&amp; &lt;b&gt; &#39;", "&amp;amp; &amp;lt;b&amp;gt; &amp;#39;",
         "&amp;amp; &amp;lt;b&amp;gt; &amp;#39;"},
        {"address characters and a blank stay", "a#b?c%d e", "a#b?c%d e", "a#b?c%d e"},
        {"beyond ASCII stays", "Caf\u00E9 \u2013 \u65E5\u672C", "Caf\u00E9 \u2013 \u65E5\u672C",
         "Caf\u00E9 \u2013 \u65E5\u672C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::htmlText(c.text), c.first);
        EXPECT_EQ(bm::htmlAttribute(c.text), c.second);
    }
}

TEST(Escapes, CommaTextQuotesACellOnlyWhereItNeedsItAndEveryValueOfAQuotedLine)
{
    const TwoForms cases[] = { // cell, line
        {"empty", "", "", "\"\"\r\n"},
        {"plain, with a blank inside", "a b", "a b", "\"a b\"\r\n"},
        {"comma", "a,b", "\"a,b\"", "\"a,b\"\r\n"},
        {"quotes doubled", "say \"x\"", "\"say \"\"x\"\"\"", "\"say \"\"x\"\"\"\r\n"},
        {"line feed", "a\nb", "\"a\nb\"", "\"a\nb\"\r\n"},
        {"carriage return", "a\rb", "\"a\rb\"", "\"a\rb\"\r\n"},
        {"a blank at the start", " a", "\" a\"", "\" a\"\r\n"},
        {"a blank at the end", "a ", "\"a \"", "\"a \"\r\n"},
        {"already quoted", "\"a\"", "\"\"\"a\"\"\"", "\"\"\"a\"\"\"\r\n"},
        {"semicolon and tab stay", "a;b\tc", "a;b\tc", "\"a;b\tc\"\r\n"},
        {"beyond ASCII", "Caf\u00E9, \u65E5\u672C", "\"Caf\u00E9, \u65E5\u672C\"", "\"Caf\u00E9, \u65E5\u672C\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::commaCell(c.text), c.first);
        // The byte version adds to what the array already holds, so "x," must still stand in
        // front, and the cell itself must equal commaCell's result in UTF-8.
        QByteArray bytes = "x,";
        bm::appendCommaCell(bytes, c.text.toUtf8());
        EXPECT_EQ(bytes, "x," + c.first.toUtf8());
        EXPECT_EQ(bm::quotedCommaLine({c.text}), c.second);
    }
    // An empty last value still gets its comma and its quotes, so a reader of the line counts
    // three values, not two.
    EXPECT_EQ(bm::quotedCommaLine({"a", "b,c", ""}), "\"a\",\"b,c\",\"\"\r\n");
}

} // namespace
