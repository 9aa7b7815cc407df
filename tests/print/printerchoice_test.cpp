/*
 * Checks how a printer is chosen by name and how an address text is cut into lines. The first test
 * tries names on the current printer and sends a job to the one selected; the second runs
 * splitaddress() over a table of texts.
 */
#include "printkit.h"

#include "invoice/addresslines.h"
#include "print/printerchoice.h"

#include <gtest/gtest.h>

namespace bm::printerchoice_test {
namespace {

using PrinterChoice = printkit::PrintTest;

TEST_F(PrinterChoice, OnlyAnInstalledPrintersExactNameSelectsIt)
{
    EXPECT_EQ(printer().DeviceName(), QStringLiteral("Office Laser")) << "the system's default at first";
    // Wrong case, an empty name, a trailing blank and an unknown name each leave the current
    // printer in place.
    for (const char* name : {"label writer", "", "Label Writer ", "Nowhere"}) {
        SCOPED_TRACE(name);
        setprinter(QString::fromUtf8(name));
        EXPECT_EQ(printer().DeviceName(), QStringLiteral("Office Laser"));
    }
    setprinter(QStringLiteral("Label Writer"));
    EXPECT_EQ(printer().DeviceName(), QStringLiteral("Label Writer"));
    // A job is sent as well, since the name shown and the printer used could differ.
    printer().print(QStringLiteral("x"));
    printer().EndDoc();
    EXPECT_EQ(printed().deviceName, QStringLiteral("Label Writer"));
}

TEST(AddressLines, AnAddressSplitsAtCrLfIntoAtMostSixTrimmedLines)
{
    // Built from a QChar because a NUL inside a literal would end the text there.
    const QString nul(QChar(0));
    // Up to two line ends at the end are dropped; a third leaves an empty third line.
    const struct {
        const char* name;
        QString text;
        int count;
        std::vector<QString> lines;
    } cases[] = {
        {"three lines", "Ann Smith\r\n12 Elm St\r\nSpringfield", 3, {"Ann Smith", "12 Elm St", "Springfield"}},
        {"two lines", "Ann\r\nElm", 2, {"Ann", "Elm"}},
        {"one line", "  Ann Smith  ", 1, {"Ann Smith"}},
        {"empty", "", 1, {""}},
        {"one line end after", "Ann\r\nElm\r\n", 2, {"Ann", "Elm"}},
        {"two line ends after", "Ann\r\nElm\r\n\r\n", 2, {"Ann", "Elm"}},
        {"three line ends after", "Ann\r\nElm\r\n\r\n\r\n", 3, {"Ann", "Elm", ""}},
        {"an empty line inside", "Ann\r\n\r\nElm", 3, {"Ann", "", "Elm"}},
        {"seven lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", 6, {"1", "2", "3", "4", "5", "6"}},
        {"no-break spaces", QStringLiteral("\u00A0Ann\u00A0Smith \r\n 12 Elm"), 2, {"Ann Smith", "12 Elm"}},
        {"padded with NULs", "Ann\r\nElm" + nul + nul + "junk", 2, {"Ann", "Elm"}},
        {"a lone LF", "Ann\nElm", 1, {"Ann\nElm"}},
        {"blanks after the last line end", "Ann\r\nElm\r\n   ", 2, {"Ann", "Elm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressLines split = splitaddress(c.text);
        EXPECT_EQ(split.count, c.count);
        // Runs over every slot, so those past the count must be empty.
        for (size_t i = 0; i < split.line.size(); ++i)
            EXPECT_EQ(split.line[i], i < c.lines.size() ? c.lines[i] : QString()) << "line " << i + 1;
    }
}

} // namespace
} // namespace bm::printerchoice_test
