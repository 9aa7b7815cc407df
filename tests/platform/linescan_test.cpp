/*
 * Tests a quick filter over the raw bytes of a row line. It may keep a row that does not match,
 * but it must not drop one whose cell a search finds. The first test holds the filter against
 * searchFinds, which works on decoded text; the second holds the vector scanners against the
 * byte-by-byte ones on random lines.
 */
#include "platform/linescan.h"

#include "platform/rowbytes.h"
#include "platform/tableline.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>

namespace {

using bm::LineTextScan;
using bm::RowBytes;

// A row line of the given cell texts, escaped as a file writes them.
RowBytes lineOf(std::initializer_list<const char*> cells)
{
    // Owns the bytes that views points into, so it has to live through the call below.
    std::vector<QByteArray> texts;
    for (const char* cell : cells)
        texts.emplace_back(cell);
    std::vector<QByteArrayView> views(texts.begin(), texts.end());
    return bm::tableline::lineOf(views, static_cast<int>(views.size()));
}

// Whether a search's own rules find `term` in `cell`: as a prefix (the column search) or anywhere in
// the upper-cased text (the description search).
bool searchFinds(const QString& cell, const QString& term)
{
    // The two halves differ beyond ASCII: the Kelvin sign equals k only in the case-insensitive
    // prefix test, and the sharp s becomes SS only through toUpper.
    return cell.startsWith(term, Qt::CaseInsensitive) || cell.toUpper().contains(term.toUpper());
}

TEST(LineScan, KeepsEveryRowWhoseCellASearchFindsTheTextInAndPassesOverPlainRowsWithout)
{
    const struct {
        const char* name;
        const char* cell;
        const char* term;
        bool keepsPlainRow;   // whether an ASCII row without the text ("red", "vase") is kept too
    } cases[] = {
        {"the same letters in another case", "Buyer_1234", "bUYER_12", false},
        {"inside the cell", "old brass lamp", "LAMP", false},
        {"a backslash and a tab in the cell", "lamp\\shade\twith", "P\\SHADE\tW", false},
        {"a line break in the cell", "two\nlines", "O\nL", false},
        {"the long s upper-cases to S", "\xc5\xbfun", "SUN", false},
        {"the Kelvin sign folds to k", "\xe2\x84\xaailn", "kiln", false},
        {"the sharp s upper-cases to SS", "Stra\xc3\x9f" "e", "STRASSE", false},
        {"an accented term in another case", "\xc3\x89t\xc3\xa9", "\xc3\xa9T", true},
        {"a plain cell against an accented term that upper-cases to it", "SS", "\xc3\x9f", true},
        {"an eight-bit byte of an older file", "Caf\xe9", "caf", false},
        {"an empty term", "anything", "", true},
        {"a text in no cell", "red vase", "lamp", false},
        {"a text only across two cells", "red", "d\tv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lone byte of "Caf\xe9" is not valid UTF-8 and decodes to a replacement character,
        // while the line below gets the raw byte.
        const QString cell = QString::fromUtf8(c.cell);
        const QString term = QString::fromUtf8(c.term);
        const LineTextScan scan({term});
        const RowBytes line = lineOf({"a1", c.cell, "vase"});
        // One-sided on purpose: a match has to be kept, but keeping a row without one is no
        // failure here.
        if (searchFinds(cell, term)) {
            EXPECT_TRUE(scan.mayHold(line.view()));
        }
        // For the term "d\tv" this expects no, so the break between "red" and "vase" must not pass
        // for a tab inside a cell.
        EXPECT_EQ(scan.mayHold(lineOf({"red", "vase"}).view()), c.keepsPlainRow);
    }
    // One term found is enough to keep a row: "ann" is in "Anna" though "zed" is nowhere.
    const LineTextScan twoTerms({QStringLiteral("zed"), QStringLiteral("ann")});
    EXPECT_TRUE(twoTerms.mayHold(lineOf({"x", "Anna"}).view()));
    EXPECT_FALSE(twoTerms.mayHold(lineOf({"x", "bob"}).view()));
}

TEST(LineScan, TheVectorScannersAnswerAsTheByteByByteOnesAtEveryOffset)
{
    // The fixed seed gives the same lines in each run, so a failure can be repeated.
    std::mt19937 rng(75);
    // Besides letters it has their neighbours @ [ ` and {, which a case fold done by flipping one
    // bit would confuse, and two bytes beyond ASCII.
    const char alphabet[] = "aAbBzZ_\t\\1@`[{\x80\xc3";
    for (int round = 0; round < 4000; ++round) {
        QByteArray line;
        const int size = static_cast<int>(rng() % 70);
        for (int i = 0; i < size; ++i)
            line.append(alphabet[rng() % (sizeof alphabet - 1)]);
        QByteArray needle;
        if (size > 0 && rng() % 2) {
            const int from = static_cast<int>(rng() % size);
            // Cut from the line itself, so that hits are common; from is below size, so at least
            // one byte remains even where the end cuts it short.
            needle = line.mid(from, 1 + static_cast<int>(rng() % 5)).toLower();
        } else {
            for (int i = 1 + static_cast<int>(rng() % 4); i > 0; --i)
                needle.append(alphabet[rng() % 6]);
            needle = needle.toLower();
        }
        SCOPED_TRACE(line.toHex().toStdString() + " / " + needle.toHex().toStdString());
        const RowBytes held = RowBytes::copyOf(line);   // with the slack the vector scan reads into
        using namespace bm::linescan_detail;
        // The two scanners are compared with each other, not with a known answer.
        EXPECT_EQ(holdsIgnoringAsciiCase(held.view(), needle, true), holdsIgnoringAsciiCase(held.view(), needle, false));
        EXPECT_EQ(holdsNonAscii(held.view(), true), holdsNonAscii(held.view(), false));
    }
}

} // namespace
