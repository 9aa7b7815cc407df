/*
 * Prints invoices, worksheets, label sheets, reports and Priority Mail labels with very long
 * values, then checks the recorded drawing operations instead of a picture. drawnTexts() turns the
 * operations of a page into measured boxes, and expectClean() tests these for overlap and for
 * leaving the page or label. expectWholeOnEveryPage() and shows() look for text that was cut or
 * dropped. Paper, settings, seller address and label layout are shared state and have to be set
 * before the drawing call that depends on them. The last test swaps in a made-up font to force the
 * case where nothing fits.
 */
#include "printkit.h"

#include "../invoice/recordskit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "fees/reportprint.h"
#include "print/customlabel.h"
#include "platform/clock.h"
#include "print/averylabels.h"
#include "print/labelsheets.h"
#include "print/ui/worksheetcommand.h"
#include "print/worksheet.h"
#include "support/scripteddialoghost.h"

#include <QRect>

#include <map>

#include <gtest/gtest.h>

namespace bm::printfit_test {
namespace {

using test::ScriptedDialogHost;

// The longest real values: an 80-character title (eBay's limit), six-line addresses with lines of
// 45 characters, accented names.
const QString kTitle = QStringLiteral("Vintage Luminous Hands Brass Ship's Clock Chelsea Style Rare Works Perfectly 1920s");
const QString kLongLine = QStringLiteral("Apartment 1204, Building C, 1500 Northwestern");
const QString kSixLines = QStringLiteral("Zoë Ångström-Müller\r\n") + kLongLine +
                          QStringLiteral("\r\nc/o Société Générale Façade\r\nSuite 4500\r\nSan Francisco, CA 94103-1234\r\nUnited States");
// Five short lines, which every sheet is expected to hold, 5167 included, where kSixLines is
// refused.
const QString kFiveLines = QStringLiteral("José Núñez\r\n1 Main St\r\nApt 2\r\nSpringfield, IL 62701\r\nUSA");
// A delivery line far wider than the invoice's ship-to block.
const QString kAttnAddress = QStringLiteral("Jo Buyer\r\nAttn: Receiving, Northwestern Regional Distribution Center "
                                            "LLC, Dock 14\r\n1500 Industrial Pkwy\r\nPortland, OR 97201-1234");

// Every text of a page as it stands on paper: its box from the real metrics of the font it prints
// in. A rule of underscores inks only the bottom of its line, where the heads it underlines don't.
struct Drawn {
    // Position and size in twips, as whole numbers.
    QRect box;
    QString text;
};
// Lines, boxes and blank texts are left out: blanks put no ink on the paper, so they may lie over
// other texts.
std::vector<Drawn> drawnTexts(const std::vector<PrintOp>& page)
{
    std::vector<Drawn> out;
    for (const PrintOp& op : page) {
        if (op.kind != PrintOp::Kind::Text || op.text.trimmed().isEmpty())
            continue;
        // The size is measured anew from the font and text of the operation, not taken from the
        // layout code, so a wrong estimate made there shows up here.
        const TextExtent e = qtTextExtent(op.font, op.text);
        QRect box(op.x.count(), op.y.count(), e.width.count(), e.height.count());
        // Applies only to a text made of nothing but underscores. setTop() moves the top edge and
        // leaves the bottom: a rule at y 1000 with a height of 240 gets its top at 1000 + 192 =
        // 1192 and keeps only the lowest 48 twips.
        if (op.text.count(QLatin1Char('_')) == op.text.size())
            box.setTop(box.top() + box.height() * 4 / 5); // from about the baseline
        out.push_back({box, op.text});
    }
    return out;
}

// No two texts overlap (a twip of rounding between touching lines aside), every text and rule lies
// inside the page's area, and, on a label sheet, every text inside one label.
void expectClean(const PrintDocument& document, QRect area, const std::vector<QRect>& labels = {})
{
    for (size_t p = 0; p < document.pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::vector<Drawn> drawn = drawnTexts(document.pages[p]);
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Drawn& a = drawn[i];
            EXPECT_TRUE(area.contains(a.box)) << a.text.toStdString() << " passes the printable area";
            if (!labels.empty()) {
                // One label has to hold the whole box. A text that runs from one label into its
                // neighbour lies in neither and fails, even though both labels are in the list.
                EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QRect& l) { return l.contains(a.box); }))
                    << a.text.toStdString() << " passes its label";
            }
            // Starting at i + 1 compares each pair once and never a text with itself.
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                const QRect both = a.box.intersected(drawn[j].box);
                // Both sides must exceed 2, so an overlap 500 wide and 2 high passes as rounding,
                // while one 500 wide and 3 high fails.
                EXPECT_FALSE(both.width() > 2 && both.height() > 2)
                    << "\"" << a.text.toStdString() << "\" prints over \"" << drawn[j].text.toStdString() << "\"";
            }
        }
        for (const PrintOp& op : document.pages[p]) {
            if (op.kind == PrintOp::Kind::Line || op.kind == PrintOp::Kind::Box) {
                // x2 and y2 are the far corner and not a size. A QRect made of two points includes
                // both, so a rule ending exactly at the area's width is already one twip outside.
                EXPECT_TRUE(area.contains(QRect(QPoint(op.x.count(), op.y.count()), QPoint(op.x2.count(), op.y2.count()))));
            }
        }
    }
}

// The origin is the corner of the printable area and not of the paper, so the margin comes off
// twice and the rectangle still starts at 0, 0. With a margin of 360, a page 12240 wide would
// leave 12240 - 720 = 11520.
QRect printable(PaperSize paper)
{
    const int margin = 2 * kPrintableMargin.count();
    return QRect(0, 0, paper.width.count() - margin, paper.height.count() - margin);
}

// Every word of `address` on every page of the document, `copies` times (once a copy on the page): a
// line cut with an ellipsis loses its last words.
void expectWholeOnEveryPage(const PrintDocument& document, const QString& address, int copies)
{
    // Line ends become blanks first, so the words are the same however the print wraps the
    // address.
    const QStringList words =
        QString(address).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (size_t p = 0; p < document.pages.size(); ++p) {
        QStringList printed;
        for (const PrintOp& op : document.pages[p]) {
            if (op.kind == PrintOp::Kind::Text)
                printed += op.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        // At least, not exactly, because a word may also stand elsewhere on the page, such as in
        // the seller's address. "Receiving," occurs once in kAttnAddress, so with two copies it
        // must be found twice. Words are compared whole, so one cut short does not count.
        for (const QString& word : words)
            EXPECT_GE(printed.count(word), copies * words.count(word)) << "\"" << word.toStdString() << "\" on page " << p + 1;
    }
}

// Whether some text of the document starts as `start` does (a cut text keeps its start).
bool shows(const PrintDocument& document, const QString& start)
{
    for (const auto& page : document.pages) {
        for (const PrintOp& op : page) {
            // Only the first 12 characters are looked for, and anywhere in a text, so a label
            // printed before the value does no harm. An item number such as "110245770203" has
            // exactly 12 and is compared in full.
            if (op.kind == PrintOp::Kind::Text && op.text.contains(start.left(12)))
                return true;
        }
    }
    return false;
}

struct Paper {
    const char* name;
    PaperSize size;
};
// Both sizes are tried because A4 is narrower and taller than letter: one tests the width, the
// other the height.
const Paper kPapers[] = {{"letter", kLetterPaper}, {"A4", kA4Paper}};

class PrintFit : public printkit::PdfTest
{
};

TEST_F(PrintFit, InvoicesOfLongTitlesAndManyItemsPrintCleanOnLetterAndA4)
{
    // The seller's own header at its fullest: six address lines, e-mail and phone.
    g().selleraddress = QStringLiteral("Harborlight Finds & Curiosities of Old Portland\r\n") + kLongLine +
                        QStringLiteral("\r\nc/o Société Générale Façade\r\nSuite 4500\r\nPortland, OR 97201-1234\r\nUnited States");
    settings().selleremail = QStringLiteral("harborlight.finds.and.curiosities@example-mail.example.net");
    settings().sellerphone = QStringLiteral("+1 (503) 555-0199 ext. 1234");
    // Two papers, six item counts, two forms and two addresses make 48 invoices, each a document
    // of its own. The trace names the combination, as the checks below would otherwise fail
    // without saying where.
    for (const Paper& paper : kPapers) {
        for (const int items : {1, 3, 5, 7, 21, 41}) {
            for (const int condensed : {0, 1}) {
                for (const QString& address : {kSixLines, kAttnAddress}) {
                    SCOPED_TRACE(std::string(paper.name) + ", " + std::to_string(items) + " items, condensed " +
                                 std::to_string(condensed) + ", " + address.left(8).toStdString());
                    // The default paper is set before anything is drawn, because the layout is
                    // made for it; the document is later checked to carry the same size.
                    backend.setDefaultPaper(paper.size);
                    settings().condensedinvoice = condensed;
                    PrintedInvoice invoice = printkit::demoInvoice();
                    invoice.caption = QStringLiteral("Invoice # 1042");
                    invoice.address = address;
                    invoice.email = QStringLiteral("a.very.long.mailbox.name.of.a.buyer@example-mail.example.net");
                    invoice.items.clear();
                    // The counter is padded to two digits, so item 7 is 4500123407 and item 40 is
                    // 4500123440. All numbers are equally long, and none can be found inside
                    // another.
                    for (int i = 0; i < items; ++i)
                        invoice.items.push_back({"1", QStringLiteral("45001234%1").arg(i, 2, 10, QLatin1Char('0')), kTitle,
                                                 "1,024.50", "", ""});
                    if (condensed == 1)
                        EXPECT_TRUE(printcondensedinvoice(printer(), invoice).empty());
                    else
                        EXPECT_TRUE(printfullinvoice(printer(), invoice).empty());
                    // The drawing functions leave the document open. Only after EndDoc() is it the
                    // last entry of backend.printed().
                    ASSERT_TRUE(printer().EndDoc());
                    const PrintDocument& document = backend.printed().back();
                    EXPECT_EQ(document.paper, std::optional<PaperSize>(paper.size)) << "goes out on the paper it was laid out on";
                    expectClean(document, printable(paper.size));
                    // The list is searched for a whole entry, so the number must be drawn as a
                    // text of its own, apart from the "Invoice #" of the caption it comes from.
                    EXPECT_TRUE(printkit::texts(document).contains(QStringLiteral("1042")));
                    for (const auto& item : invoice.items)
                        EXPECT_TRUE(shows(document, item.itemnumber)) << item.itemnumber.toStdString();
                    // A condensed sheet carries the invoice on both halves, so each word of the
                    // address must be there twice; a full page carries it once.
                    expectWholeOnEveryPage(document, address, condensed == 1 ? 2 : 1);
                }
            }
        }
    }
}

// More items than a half holds go on further sheets: each item on both halves of exactly one sheet,
// every sheet labelled, the totals only on the last, the others saying they continue.
TEST_F(PrintFit, ACondensedInvoiceOfManyItemsContinuesOnFurtherSheets)
{
    settings().condensedinvoice = 1;
    PrintedInvoice invoice = printkit::demoInvoice();
    invoice.items.clear();
    for (int i = 0; i < 41; ++i)
        invoice.items.push_back({"1", QStringLiteral("45001234%1").arg(i, 2, 10, QLatin1Char('0')), kTitle, "24.50", "", ""});
    EXPECT_TRUE(printcondensedinvoice(printer(), invoice).empty());
    ASSERT_TRUE(printer().EndDoc());
    const PrintDocument& document = backend.printed().back();
    const int sheets = static_cast<int>(document.pages.size());
    // With a single sheet the loop below would never meet a sheet that continues, so the test
    // stops here instead of passing without having tested that.
    ASSERT_GT(sheets, 1);
    // Counts each item number over all sheets, while the counters inside the loop start again with
    // every sheet.
    std::map<QString, int> seen;
    for (int p = 0; p < sheets; ++p) {
        SCOPED_TRACE("sheet " + std::to_string(p + 1));
        int continued = 0;
        int due = 0;
        bool labelled = false;
        for (const PrintOp& op : document.pages[static_cast<size_t>(p)]) {
            if (op.kind != PrintOp::Kind::Text)
                continue;
            // Adds one for each text that matches exactly, since a true comparison counts as 1.
            continued += op.text == QStringLiteral("Continued on Next Page");
            due += op.text.startsWith(QStringLiteral("Amount Due: "));
            // The label holds the total too, so the number of sheets must be known before the
            // first one is finished: of three sheets the first reads "(Page 1 of 3)".
            labelled |= op.text == QStringLiteral("(Page %1 of %2)").arg(p + 1).arg(sheets);
            if (op.text.startsWith(QStringLiteral("45001234")))
                ++seen[op.text];
        }
        EXPECT_TRUE(labelled);
        // With three sheets "Continued on Next Page" is counted 2, 2, 0, once per half, and the
        // amount due 0, 0, 1, as the total stands on one half of the last sheet only.
        const bool last = p + 1 == sheets;
        EXPECT_EQ(continued, last ? 0 : 2);
        EXPECT_EQ(due, last ? 1 : 0);
    }
    // Catches an item that was dropped: all 41 numbers must turn up. The loop after it catches one
    // that was printed on one half only or repeated on a further sheet.
    EXPECT_EQ(seen.size(), invoice.items.size());
    for (const auto& [number, times] : seen)
        EXPECT_EQ(times, 2) << number.toStdString() << " on both halves of one sheet";
}

TEST_F(PrintFit, WorksheetsOfSevenBlocksAPagePrintCleanOnLetterAndA4)
{
    settings().defaultprinter = QString();
    // Six lines, as long as the address book holds (105 characters).
    const QString bookSixLines = QStringLiteral("Zoë Ångström-Müller\r\nApt 1204, Building C\r\nSociété Générale\r\n"
                                                "Suite 4500\r\nSan Francisco, CA 94103\r\nUSA");
    for (const Paper& paper : kPapers) {
        // With seven blocks to a page, 7 records fill one page, 8 put a single block on a second,
        // and 14 fill two.
        for (const int n : {7, 8, 14}) {
            SCOPED_TRACE(std::string(paper.name) + ", " + std::to_string(n) + " records");
            backend.setDefaultPaper(paper.size);
            // Shows the folder without records, so that the rows of the round before are not
            // selected and printed again.
            recordskit::showFolder(QStringLiteral("Paid"), {});
            Grid& grid = fromgrid();
            std::vector<int> rows;
            for (int i = 0; i < n; ++i) {
                // The row count before the grid grows is the index of the row being added: with
                // only the heads there, the first record goes to row 1.
                const int row = grid.Rows();
                grid.setRows(row + 1);
                const QString buyer = QStringLiteral("buyer_with_a_long_name_%1").arg(i);
                grid.setText(row, col::UserID, buyer);
                test::keepaddress(buyer, bookSixLines);
                // Makes sure the address book kept all six lines. Otherwise the count of "USA"
                // below would blame the print for a line lost earlier.
                ASSERT_EQ(buyeraddresstext(buyer), bookSixLines) << "held whole";
                grid.setText(row, col::ItemNumber, QStringLiteral("1102457702%1").arg(i, 2, 10, QLatin1Char('0')));
                grid.setText(row, col::Description, kTitle);
                grid.setText(row, col::Email, QStringLiteral("a.very.long.mailbox.name%1@example-mail.example.net").arg(i));
                grid.setText(row, col::InvoiceNumber, QStringLiteral("10%1").arg(i + 40));
                grid.setText(row, col::ShipVia, QStringLiteral("USPS Priority Mail Flat Rate Envelope International"));
                grid.setText(row, col::CurrentBid, QStringLiteral("1024.50"));
                grid.setText(row, col::AuctionEnd, QStringLiteral("Mar-02-2024 10:11:12"));
                rows.push_back(row);
            }
            grid.setSelectedRows(rows);
            // The host answers the dialogs of this round only, and has to exist before
            // printworksheet() is called.
            ScriptedDialogHost host;
            host.expectMessage("Confirm Print Selected Items", "Print WorkSheet for Selected Items ?", MsgResult::Yes);
            host.expectDialog("inputform", [](QDialog& d) {
                // Two item titles in a row give a heading of over 160 characters, far more than
                // fits on one line at a readable size.
                test::control<QLineEdit>(d, "Text1").setText(kTitle + QStringLiteral(" - ") + kTitle);
                test::control<QPushButton>(d, "Command1").click();
                return d.result();
            });
            printworksheet();
            ASSERT_FALSE(backend.printed().empty());
            const PrintDocument& document = backend.printed().back();
            expectClean(document, printable(paper.size));
            // What the seller finds a parcel by stands whole: only the title yields to it.
            const QStringList all = printkit::texts(document);
            for (int i = 0; i < n; ++i) {
                // Numbers run from 1040 for the first record to 1053 for the fourteenth. The whole
                // text must match, so a shortened number fails.
                EXPECT_TRUE(all.contains(QStringLiteral("Inv # 10%1").arg(i + 40)));
                EXPECT_TRUE(all.contains(QStringLiteral("Item # : 1102457702%1").arg(i, 2, 10, QLatin1Char('0'))))
                    << "item " << i << " keeps its whole number";
            }
            // The grid holds the time as well, "Mar-02-2024 10:11:12", but only the date is
            // printed, once for each record.
            EXPECT_EQ(all.count(QStringLiteral("Ended : Mar-02-2024")), n) << "every end date whole";
            EXPECT_EQ(all.count(QStringLiteral("USA")), n) << "every address line, the sixth too";
            EXPECT_TRUE(shows(document, QStringLiteral("Bids=")));
        }
    }
}

// Each sheet from several start positions, with and without the return address: every word of the
// address is on its label, or the seller was told (six lines on 5167 would need type under the
// smallest).
TEST_F(PrintFit, LabelsOfLongAndManyLinedAddressesStayOnTheirLabels)
{
    g().selleraddress = QStringLiteral("Harborlight Finds & Curiosities\r\n") + kLongLine + QStringLiteral("\r\nPortland, OR 97201");
    const QString addresses[] = {kFiveLines, kSixLines, kLongLine + QStringLiteral("\r\n") + kLongLine,
                                 QStringLiteral("Ana\r\n1 A St\r\nAnytown, CA 90210")};
    for (const LabelSheet& sheet : labelsheets()) {
        for (const int back : {0, 1}) {
            settings().labelreturnaddress = back;
            for (const QString& address : addresses) {
                SCOPED_TRACE(sheet.code.toStdString() + " return " + std::to_string(back) + " " +
                             address.left(12).toStdString());
                // The refusal is expected with its message. Nothing was drawn for this address, so
                // there is no document to end or examine, and the round stops here.
                if (sheet.code == QLatin1String("5167") && address == kSixLines) {
                    ScriptedDialogHost host;
                    host.expectMessage("Print Label Error",
                                       test::TextMatch::containing(QStringLiteral("does not fit on a 5167 label")),
                                       MsgResult::Ok);
                    EXPECT_FALSE(printkit::averyLabelShown(printer(), sheet.type, address));
                    continue;
                }
                // Collects the rectangles of the four labels used, and the texts may lie in these
                // only: one that slipped onto an unused label of the sheet fails too.
                std::vector<QRect> labels;
                // The first label, its neighbour, the first of the second row and the last. On a
                // sheet of 30 labels, 3 across, these are 1, 2, 4 and 30. They rise, so all four
                // go into one document that is ended after the loop.
                for (const int position : {1, 2, sheet.across + 1, sheet.count()}) {
                    settings().labelposition = static_cast<std::int16_t>(position);
                    ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type, address));
                    const TwipsPoint corner = labelorigin(sheet, position);
                    labels.emplace_back(corner.x.count(), corner.y.count(), sheet.label.width.count(),
                                        sheet.label.height.count());
                }
                ASSERT_TRUE(printer().EndDoc());
                const PrintDocument& document = backend.printed().back();
                // Label positions count from the corner of the sheet, so the area is the full page
                // without margins, and the label rectangles set the narrower limit.
                expectClean(document, QRect(0, 0, sheet.page.width.count(), sheet.page.height.count()), labels);
                QStringList printed;
                for (const QString& text : printkit::texts(document))
                    printed += text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString& word : QString(address).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                               .split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    EXPECT_TRUE(printed.contains(word)) << word.toStdString() << " dropped";
            }
        }
    }
}

// The accounting reports: a month of many fee types with long labels and large amounts, and the
// selected-sales list of long titles over two pages, on letter and A4.
TEST_F(PrintFit, ReportsOfManyRowsAndLongTitlesPrintCleanOnLetterAndA4)
{
    for (const Paper& paper : kPapers) {
        for (const int types : {8, 24}) {
            SCOPED_TRACE(std::string(paper.name) + ", " + std::to_string(types) + " fee types");
            backend.setDefaultPaper(paper.size);
            // The first line is the heading and has no amount; the fee types follow, and the net
            // sum is added last.
            std::vector<FeeReportLine> rows{{QStringLiteral("eBay Fees for September_2024"), QString()}};
            for (int i = 0; i < types; ++i)
                rows.push_back({QStringLiteral("Promoted Listings Advanced Fees %1").arg(i), QStringLiteral("-12,345.67")});
            rows.push_back({QStringLiteral("Net eBay Fees"), QStringLiteral("123,456.78")});
            printer().setDocumentName(QStringLiteral("eBay Fees Report"));
            drawreportlayout(printer(), rows, QStringLiteral("September_2024"), feereporttwin());
            ASSERT_TRUE(printer().EndDoc());
            const PrintDocument& document = backend.printed().back();
            expectClean(document, printable(paper.size));
            // Leaves out the heading and the net line: with 8 fee types there are 10 lines, and 1
            // to 8 are checked. Writing r + 1 on the left avoids subtracting from an unsigned
            // size.
            for (size_t r = 1; r + 1 < rows.size(); ++r)
                EXPECT_TRUE(shows(document, rows[r].label)) << rows[r].label.toStdString();
            EXPECT_TRUE(shows(document, QStringLiteral("Net eBay Fees")));
        }
        SCOPED_TRACE(std::string(paper.name) + ", selected sales");
        recordskit::showFolder(QStringLiteral("Paid"), {});
        Grid& grid = fromgrid();
        std::vector<int> rows;
        for (int i = 0; i < 41; ++i) {
            const int row = grid.Rows();
            grid.setRows(row + 1);
            grid.setText(row, col::Qty, QStringLiteral("10"));
            grid.setText(row, col::ItemNumber, QStringLiteral("1102457702%1").arg(i, 2, 10, QLatin1Char('0')));
            grid.setText(row, col::Description, kTitle);
            grid.setText(row, col::AuctionEnd, QStringLiteral("Mar-02-2024 10:11:12"));
            // All seven money columns are filled, so no column is left blank to give its
            // neighbours room.
            for (const QStringView key : {col::SubTotal, col::Shipping, col::PackingCharge, col::Insurance, col::SalesTax,
                                          col::OtherCharge, col::Commission})
                grid.setText(row, key, QStringLiteral("1234.56"));
            rows.push_back(row);
        }
        // The orientation must be set before drawing, as the columns are laid out over the long
        // side. It is turned back after EndDoc(), because the same printer draws the upright fee
        // reports for the next paper.
        printer().setOrientation(PrintOrientation::Landscape);
        printer().setDocumentName(QStringLiteral("Selected Items"));
        drawselectedsales(printer(), grid, rows, kTitle);
        ASSERT_TRUE(printer().EndDoc());
        printer().setOrientation(PrintOrientation::Portrait);
        const PrintDocument& document = backend.printed().back();
        EXPECT_EQ(document.pages.size(), 2u);
        // Width and height change places for the turned page; the margin comes off both sides as
        // in printable().
        expectClean(document, QRect(0, 0, paper.size.height.count() - 2 * kPrintableMargin.count(),
                                    paper.size.width.count() - 2 * kPrintableMargin.count()));
        for (int i = 0; i < 41; ++i)
            EXPECT_TRUE(shows(document, QStringLiteral("1102457702%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
}

// The seller's Priority Mail label, upright and turned, with and without the return address: six
// long lines stay on the paper's printable area and clear of each other.
TEST_F(PrintFit, PriorityMailLabelsOfLongAddressesPrintCleanOnLetterAndA4)
{
    g().selleraddress = QStringLiteral("Harborlight Finds & Curiosities\r\n") + kLongLine + QStringLiteral("\r\nPortland, OR 97201");
    for (const Paper& paper : kPapers) {
        for (const int landscape : {0, 1}) {
            for (const int noreturn : {0, 1}) {
                SCOPED_TRACE(std::string(paper.name) + " landscape " + std::to_string(landscape) + " no return " +
                             std::to_string(noreturn));
                backend.setDefaultPaper(paper.size);
                // Each round starts from the default layout, so that no setting of the round
                // before stays behind. The layout is marked as saved by hand, as no set-up window
                // runs here.
                customlabellayout() = CustomLabelLayout();
                customlabellayout().layoutsaved = true;
                customlabellayout().landscape = static_cast<std::int16_t>(landscape);
                customlabellayout().noreturnaddress = static_cast<std::int16_t>(noreturn);
                customlabellayout().shiptofontsize = 16;
                ASSERT_TRUE(printkit::averyLabelShown(printer(), kPriorityMailLabel, kSixLines));
                // There is no EndDoc() here, unlike for the label sheets: a Priority Mail label is
                // a document of its own and is already in the list when the call returns.
                const PrintDocument& document = backend.printed().back();
                const int m = kPrintableMargin.count();
                const int w = landscape == 1 ? paper.size.height.count() : paper.size.width.count();
                const int h = landscape == 1 ? paper.size.width.count() : paper.size.height.count();
                // This label is placed from the corner of the paper, so the area begins at m, m
                // and not at 0, 0 as in printable(), though its size is the same.
                expectClean(document, QRect(m, m, w - 2 * m, h - 2 * m));
                for (const QString& line : kSixLines.split(QStringLiteral("\r\n")))
                    EXPECT_TRUE(shows(document, line.left(8))) << line.toStdString() << " dropped";
            }
        }
    }
    // The layout outlives the test, so the defaults are put back for the next one.
    customlabellayout() = CustomLabelLayout();
}

// A font whose lines are far taller than any sheet's: no size down to the smallest holds six lines
// on a label. The seller hears which address did not fit, and nothing of that label is drawn.
TEST(PrintFitTold, AnAddressNoLabelHoldsIsToldAndNotPrinted)
{
    invoicekit::freshApplicationFolder();
    // Text gets narrower with smaller type, but a line stays 400 twips high at any size. Six lines
    // need 6 * 400 = 2400 twips, while a 5160 label is one inch or 1440 twips high, so trying
    // smaller sizes cannot help.
    RecordingPrinterBackend tall([](const PrintFont& font, const QString& text) {
        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), Twips(400)};
    });
    // Comes after the new backend is made, so that the printer starts again with it and keeps
    // nothing from earlier tests.
    resetPrinter();
    settings().labelposition = 3;
    ScriptedDialogHost host;
    host.expectMessage("Print Label Error", test::TextMatch::containing(QStringLiteral("\"Zoë Ångström-Müller\" does not fit on a 5160 label")),
                       MsgResult::Ok);
    EXPECT_FALSE(printkit::averyLabelShown(printer(), labelsheets()[1].type, kSixLines));
    EXPECT_EQ(settings().labelposition, 3) << "the label stays free for the next address";
    // The refusal must come before the first drawing call, as an open document would later go out
    // as an empty sheet or mix with the next label.
    EXPECT_FALSE(printer().documentOpen());
}

} // namespace
} // namespace bm::printfit_test
