/*
 * Turns the selected folder rows into an HTML page, saves it under Reports/Shipping and opens it.
 * createshippinglist reduces the rows to distinct invoice numbers and takes them one at a time:
 * shippinglistinvoice copies the records into the shared invoice window and totals them, then
 * fromwindow reads the result into a plain struct. The window holds one invoice at a time, so each
 * must be read before the next is loaded. shippinglisthtml works from the structs alone. A record
 * that cannot be copied ends the run without a file.
 */
#include "print/ui/shippinglist.h"

#include "buyers/buyerfiles.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoicetotals.h"
#include "invoice/invoicetransfer.h"
#include "invoice/ui/openinvoice.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "print/printjobs.h"

#include <QDir>

namespace bm {

namespace shippinglist_detail {

const QString kCrLf = QStringLiteral("\r\n");
// Opens a cell and leaves it open: whoever uses it adds the text and the closing TD.
const QString kCell = QStringLiteral("<TD width=10% valign=top align=left><font face=tahoma size=1>");
constexpr int kLinesPerPage = 59;

QString html(const QString& text)
{
    return htmlText(text);
}

// A text's line breaks as HTML line breaks, the text itself escaped.
QString withbreaks(const QString& text)
{
    // Escaping comes first; done afterwards it would turn the BR tags into visible text.
    return html(text).replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
}

// NOTES and SHIPTO of a block: the text after "SHIP TO:" in the invoice notes is where the package
// goes instead of the buyer's address, and only the text before it is shown as notes.
std::pair<QString, QString> notesandshipto(const ShippingListInvoice& invoice)
{
    QString notes = invoice.invoicenotes;
    QString shipto;
    const qsizetype marker = notes.indexOf(QStringLiteral("SHIP TO:"), 0, Qt::CaseInsensitive);
    if (marker >= 0) {
        // 8 is the length of the marker. Notes of "Fragile", CR LF, "SHIP TO:", CR LF, "Ann" split
        // into "Fragile" with its line break and a line break with "Ann"; the break before "Ann"
        // is dropped further down.
        shipto = notes.mid(marker + 8);
        notes = notes.left(marker);
    }
    if (!invoice.buyernote.isEmpty())
        notes = invoice.buyernote + kCrLf + notes;
    // The non-breaking space is markup already, so it must not pass through withbreaks, which
    // would escape its ampersand.
    notes = notes.isEmpty() ? QStringLiteral("&nbsp") : withbreaks(notes);
    // Without a marker, or with nothing after it, the package goes to the invoice's own address.
    if (shipto.isEmpty())
        shipto = invoice.address;
    // Skips two characters because a CR here is taken to be the first half of a CR LF pair.
    if (shipto.startsWith(QLatin1Char('\r')))
        shipto = shipto.mid(2);
    shipto = withbreaks(shipto);
    // Takes off one closing break, 4 characters long; further ones stay.
    if (shipto.endsWith(QStringLiteral("<BR>")))
        shipto.chop(4);
    return {notes, shipto};
}

// One table row per item. Quantity "3", number "A1", description "Cup" and field "V7" read "03 -
// A1 - Cup - V7", the last part in italics.
QString itemline(const ShippingListItem& item)
{
    const QString qty = item.qty.trimmed().isEmpty() ? QStringLiteral("1") : item.qty;
    // The count is in hundredths, and the integer division drops the fraction: 250 gives 2.
    const int number = static_cast<int>(Cents::ofCell(qty).count() / 100);
    // Pads 0 to 9 to two digits; a negative number is left out of this, or -1 would become "0-1".
    const QString qtytext = number < 10 && number >= 0 ? QStringLiteral("0%1").arg(number) : QString::number(number);
    // An item number with "N/A" anywhere in it is replaced by a blank, and its dash goes with it.
    const QString itemtext = item.itemnumber.contains(QStringLiteral("N/A"), Qt::CaseInsensitive)
                                 ? QStringLiteral("&nbsp")
                                 : html(item.itemnumber) + QStringLiteral(" - ");
    const QString field = item.field.isEmpty() ? QString() : QStringLiteral(" - ") + html(item.field);
    return QStringLiteral("<TR><TD width=100% align=left valign=top><font face=tahoma size=1>") + qtytext
           + QStringLiteral(" - ") + itemtext + html(item.description) + QStringLiteral("<i>") + field
           + QStringLiteral("</i></FONT></TD></TR>");
}

QString block(const ShippingListInvoice& invoice)
{
    // Both texts are finished HTML and go in below as they are; a second escape would show their
    // tags. The other texts of the invoice still need html().
    const auto [notes, shipto] = notesandshipto(invoice);
    QStringList lines;
    lines << QStringLiteral("<TABLE width=100% border=0 cellspacing=5 cellpadding=5>")
          << QStringLiteral("<TR><TD width=35% align=left valign=top><font face=tahoma size=2><B>") + shipto
                 + QStringLiteral("</B></FONT></TD>")
          << QStringLiteral("<TD valign=top width=65%><TABLE width=100% align=left border=0 cellspacing=0 cellpadding=0>");
    QString items;
    for (const ShippingListItem& item : invoice.items)
        items += itemline(item);
    // The first closing tag ends the inner item table, the second the outer one that holds the
    // address beside it.
    lines << items + QStringLiteral("</TABLE>") << QStringLiteral("</TD></TR>") << QStringLiteral("</TABLE>")
          << QStringLiteral("<TABLE border=0 width=100%>") << QStringLiteral("<TR>")
          << QStringLiteral("<TD width=10% valign=top align=left><font face=tahoma size=1>&nbsp</TD>")
          << kCell + QStringLiteral("Invoice # ") + html(invoice.number) + QStringLiteral("</TD>") + kCell
                 + QStringLiteral("UserID=") + html(invoice.userid) + QStringLiteral("</TD>")
                 + QStringLiteral("<TD width=20% valign=top align=left><font face=tahoma size=1>Email=")
                 + html(invoice.email) + QStringLiteral("</TD></TR>")
          << QStringLiteral("</TABLE>") << QStringLiteral("<TABLE border=0 width=100%>") << QStringLiteral("<TR>")
          << kCell + QStringLiteral("&nbsp</TD>") + kCell + QStringLiteral("&nbsp") + html(invoice.status)
                 + QStringLiteral("</TD>") + kCell + QStringLiteral("&nbsp") + html(invoice.statusdate)
                 + QStringLiteral("</TD>") + kCell + QStringLiteral("Paid Via ") + html(invoice.paidvia)
                 + QStringLiteral("</TD>") + kCell + QStringLiteral("Ship Via ") + html(invoice.shipvia)
                 + QStringLiteral("</TD></TR>")
          << QStringLiteral("</TABLE>") << QStringLiteral("<TABLE border=0 cellspacing=2 cellpadding=2 width=100%>")
          << QStringLiteral("<TR>") << kCell + QStringLiteral("<i>") + notes + QStringLiteral("</i></TD>")
          << kCell + QStringLiteral("Total Charges=") + html(invoice.total) + QStringLiteral("</TD>") + kCell
                 + QStringLiteral("Shipping=") + html(invoice.shipping) + QStringLiteral("</TD>") + kCell
                 + QStringLiteral("Insurance=") + html(invoice.insurance) + QStringLiteral("</TD>") + kCell
                 + QStringLiteral("Sales Tax=") + html(invoice.salestax) + QStringLiteral("</TD></TR>")
          << QStringLiteral("</TABLE>") << QStringLiteral("<TABLE border=0 width=100%>") << QStringLiteral("<HR size=2>")
          << QStringLiteral("</TABLE>");
    // join puts CR LF between the lines only, so the last line gets its own.
    return lines.join(kCrLf) + kCrLf;
}

// The invoice as the invoice window now holds it.
ShippingListInvoice fromwindow(const QString& number)
{
    // Call this after shippinglistinvoice has returned true for the same number: the items and
    // totals are taken from the window as they stand, and nothing here checks which invoice they
    // belong to.
    const invoiceform& window = getinvoiceform();
    const InvoicePanel panel = window.panel();
    ShippingListInvoice invoice;
    invoice.number = number;
    invoice.userid = window.shownuserid();
    invoice.email = panel.email;
    invoice.status = window.statusboxtext();
    invoice.statusdate = panel.statusdate;
    invoice.paidvia = panel.paidvia;
    invoice.shipvia = panel.shipvia;
    invoice.invoicenotes = panel.notes;
    invoice.address = panel.address;
    const Grid& totals = window.totals();
    invoice.total = totals.TextMatrix(totalchargesrow, 1);
    invoice.shipping = totals.TextMatrix(shippingrow, 1);
    invoice.insurance = totals.TextMatrix(insurancerow, 1);
    invoice.salestax = totals.TextMatrix(salestaxrow, 1);
    const Grid& items = window.items();
    // Starts below the heading row. Rows without an item number are left out of the list.
    for (int r = 1; r < items.Rows(); ++r) {
        if (items.text(r, col::ItemNumber).isEmpty())
            continue;
        ShippingListItem item{items.text(r, col::Qty), items.text(r, col::ItemNumber), items.text(r, col::Description), {}};
        // 1 picks the vendor's ID and 2 the stock ID; with any other setting the field stays empty
        // and itemline leaves out its dash.
        if (settings().invoiceinventoryfield == 1)
            item.field = items.text(r, col::VendorID).trimmed();
        else if (settings().invoiceinventoryfield == 2)
            item.field = items.text(r, col::StockID).trimmed();
        invoice.items.push_back(item);
    }
    // The note is looked up by the buyer's user ID. Trimming makes a note of blanks count as none,
    // so it adds no empty line to the notes.
    const std::optional<QString> note = buyernotestext(invoice.userid);
    if (note)
        invoice.buyernote = trimBlanks(*note);
    return invoice;
}

} // namespace shippinglist_detail

namespace sld = shippinglist_detail;

QString shippinglisthtml(const std::vector<ShippingListInvoice>& invoices, const QString& date)
{
    QString page = QStringLiteral("<HTML>\r\n<BODY topmargin=0 leftmargin=0 rightmargin=0>\r\n<TITLE>Shipping List for ")
                   + date + QStringLiteral("</TITLE>\r\n");
    int linecount = 0;
    for (const ShippingListInvoice& invoice : invoices) {
        // The count is tested before a block is added, so a block is not split by a forced break.
        // With one item each, blocks count 13: five of them reach 65, and the sixth starts a new
        // page.
        if (linecount >= sld::kLinesPerPage) {
            linecount = 0;
            page += QStringLiteral("<p style=\"page-break-before: always\">\r\n");
        }
        page += sld::block(invoice);
        // An estimate, 12 for the fixed part and one for each item; the length of the address and
        // notes does not change it.
        linecount += 12 + static_cast<int>(invoice.items.size());
    }
    return page + QStringLiteral("</TABLE></BODY></HTML>\r\n");
}

bool shippinglistinvoice(const QString& number, bool& told)
{
    const Grid& folder = fromgrid();
    const int col = folder.colIndexOf(col::InvoiceNumber);
    bool found = false;
    // A folder without the invoice number column gives a negative index, so the loop does not run
    // and the result is false with told untouched. There is no stop at the first match, because
    // one invoice may be spread over several records.
    for (int r = 1; col >= 0 && r < folder.Rows(); ++r) {
        if (folder.TextMatrix(r, col).compare(number, Qt::CaseInsensitive) == 0) {
            // Rows copied before the failure remain in the window, so the caller must not read it
            // after this.
            if (!transfertoinvoicegrid(r)) {
                told = true;
                return false;
            }
            found = true;
        }
    }
    // Totalling waits until the last matching row is in, so that the sums cover the whole invoice.
    if (found) {
        invoiceform& window = getinvoiceform();
        window.activatestuff();
        window.calculateinvoicegridtotals();
        window.calculatetotalsgridtotals();
    }
    return found;
}

void createshippinglist()
{
    const Grid& grid = fromgrid();
    if (!windowstate().workarea.shows(WorkAreaGrid::Folder) || grid.SelectedRows() == 0)
        return;
    const QString title = QStringLiteral("Error Creating Shipping List");
    // The loop below refills this window for each invoice and the end unloads it, so an invoice
    // the seller has open would be lost.
    if (invoiceformloaded() && getinvoiceform().isVisible()) {
        msgbox(QStringLiteral("Close the invoice window first: the shipping list is made with it."), MsgButtons::OkOnly,
               title, MsgIcon::Exclamation);
        return;
    }
    QStringList numbers;
    // Keeps each number once, in folder order and ignoring letter case, since shippinglistinvoice
    // gathers all records of a number by itself. Rows with A7, B2 and a7 give A7 and B2; a repeat
    // would list the same package twice.
    for (const int row : grid.selectedRowsTopDown()) {
        const QString number = grid.text(row, col::InvoiceNumber);
        if (number.isEmpty())
            continue;
        const bool known = std::any_of(numbers.cbegin(), numbers.cend(), [&number](const QString& n) {
            return n.compare(number, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            numbers << number;
    }
    if (numbers.isEmpty()) {
        msgbox(QStringLiteral("No Invoice Selected"), MsgButtons::OkOnly, QStringLiteral("Invalid Selections"),
               MsgIcon::Exclamation);
        return;
    }
    // The number shown counts invoices, not rows: the three rows above ask about 2.
    if (msgbox(QStringLiteral("Create Shipping List for %1 Selected Invoices?").arg(numbers.size()), MsgButtons::YesNo,
               QStringLiteral("Confirm Create Shipping List"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    WindowState& ws = windowstate();
    BusyScope busy;
    ws.status.setText(QStringLiteral("Creating Shipping List..."));
    // Lets the status text appear before the long loop starts.
    doevents();
    ws.progress.setColors(QColor(150, 150, 255), QColor());
    ws.progress.setVisible(true);
    ws.progress.setMaximum(static_cast<int>(numbers.size()));
    std::vector<ShippingListInvoice> invoices;
    // A record the folder could not give was told: no invoice of that folder can be listed whole.
    bool told = false;
    try {
        // told is passed on to shippinglistinvoice, and once it is set no further invoice is
        // tried.
        for (int i = 0; i < numbers.size() && !told; ++i) {
            ws.progress.setValue(i + 1);
            // Each invoice starts from an initialized window, so that items of the one before do
            // not end up in its block.
            getinvoiceform().initialize();
            // A number that is not found is passed over, and the list goes on with the rest.
            if (shippinglistinvoice(numbers[i], told))
                invoices.push_back(sld::fromwindow(numbers[i]));
            // Filling the window is no edit by the seller, so it must not count as changed.
            getinvoiceform().changed = false;
        }
        if (!told) {
            // One reading of the clock serves the file name and the page title, so they agree even
            // around midnight. At 14:05 the name ends in "-1405.htm".
            const QDateTime now = clock().now();
            const QString folder = g().apppath + QStringLiteral("/Reports/Shipping");
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + formatDateText(now.date())
                                 + QStringLiteral("-%1.htm").arg(now.toString(QStringLiteral("hhmm")));
            // UTF-8 with its byte-order mark: the page has no charset of its own, and buyers' names
            // and descriptions beyond Latin are to show as typed.
            const QByteArray bytes =
                QByteArrayLiteral("\xEF\xBB\xBF") + shippinglisthtml(invoices, formatDateText(now.date())).toUtf8();
            // The file is committed before it is opened, so that the browser finds the whole page.
            SaveFile file(path);
            file.write(bytes.constData(), bytes.size());
            file.commit();
            shellx(path, QStringLiteral("open"));
        }
    } catch (const TableFileError& e) {
        // Errors are shown here rather than passed on, so the clean-up below still runs.
        showFailureBox(75, e.message(), title);
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromStdString(e.what()), title);
    }
    busy.setExitStatusText(told ? QString() : QStringLiteral("Done"));
    ws.progress.setValue(0);
    // Reached after a finished, stopped or failed run alike. The flag is cleared again because an
    // exception may have skipped the clearing inside the loop.
    if (invoiceformloaded()) {
        getinvoiceform().changed = false;
        unloadinvoiceform();
    }
}

} // namespace bm
