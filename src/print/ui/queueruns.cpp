#include "print/ui/invoicewindowprint.h"
#include "buyers/buyerfiles.h"
#include "print/ui/queueruns.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "invoice/buyerpanel.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoicetransfer.h"
#include "invoice/ui/openinvoice.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/printer.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/invoiceblocks.h"
#include "print/printjobs.h"
#include "print/ui/customlabelform.h"
#include "print/ui/printerform.h"
#include "print/ui/printersetupform.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <map>

namespace bm {

namespace queueruns_detail {

const QString kAvery = QStringLiteral("Avery");
const QString kPriority = QStringLiteral("Priority");
const QString kInvoice = QStringLiteral("Invoice");
const QString kLabelErrorTitle = QStringLiteral("Error Printing Avery Labels");

// The buyer's address as the address book holds it, cut at a NUL and without blanks around it; empty
// for a buyer without one. Nothing when the address book could not be read (the seller was told).
std::optional<QString> bookaddress(const QString& userid)
{
    const std::optional<QString> text = buyeraddresstext(userid);
    if (!text)
        return std::nullopt;
    return trimBlanks(trimnul(*text));
}

// The queue's rows of one kind, in order: each taken out of the queue by `print` answering true.
// A row taken out is gone at once, so the row after it is examined next; with `saveeach` the queue
// file is written before the next job (a job whose print went out on its own).
void walkqueue(const QString& kind, const std::function<bool(const QString& text)>& print, bool saveeach = false)
{
    Grid& grid = jobsgrid();
    for (int row = 1; row < grid.Rows(); ++row) {
        const QString text = grid.text(row, kind);
        if (text.isEmpty())
            continue;
        if (print(text)) {
            grid.RemoveItem(row);
            --row;
            if (saveeach)
                saveprintjobs();
        }
    }
}

// The addresses of the queued jobs of `kind` by user ID, each read and fitted to its label before
// anything of the run is printed, so that the seller hears of every one no label holds first; such a
// job, and a buyer without an address, maps to none and stays queued. Reading stops at an address book
// that cannot be read (the seller was told): the jobs from there on are not in the map. A return
// address no label holds is on every label: told once, and the map is left empty.
std::map<QString, std::optional<QString>> fittedAddresses(const QString& kind,
                                                          const std::function<LabelFit(const QString&)>& fits)
{
    std::map<QString, std::optional<QString>> addresses;
    const Grid& jobs = jobsgrid();
    for (int row = 1; row < jobs.Rows(); ++row) {
        const QString userid = jobs.text(row, kind);
        if (userid.isEmpty() || addresses.count(userid) > 0)
            continue;
        const std::optional<QString> address = bookaddress(userid);
        if (!address)
            break;
        if (address->isEmpty()) {
            addresses[userid] = std::nullopt;
            continue;
        }
        const LabelFit fit = fits(*address);
        if (fit == LabelFit::ReturnAddressTooLarge)
            return {};
        addresses[userid] = fit == LabelFit::Fits ? address : std::nullopt;
    }
    return addresses;
}

// The queued invoices by number, each found and its address fitted to the invoice before anything of
// the run is printed, so that the seller hears of every one missing or too large first; such an
// invoice maps to none and stays queued.
std::map<QString, std::optional<PrintedInvoice>> fittedInvoices(const Printer& printer)
{
    std::map<QString, std::optional<PrintedInvoice>> invoices;
    invoiceform& window = getinvoiceform();
    const Grid& jobs = jobsgrid();
    // A folder that cannot be read is told once for the whole run; while one could not be read, an
    // invoice not found may well be in it, and is not called missing.
    std::set<QString> unreadable;
    for (int row = 1; row < jobs.Rows(); ++row) {
        const QString number = jobs.text(row, kInvoice);
        if (number.isEmpty() || invoices.count(number) > 0)
            continue;
        if (!findinvoice(window, number, &unreadable)) {
            if (unreadable.empty())
                msgbox(QStringLiteral("Invoice %1 Not Found!").arg(number), MsgButtons::OkOnly,
                       QStringLiteral("Invoice Not Found"), MsgIcon::Exclamation);
            invoices[number] = std::nullopt;
            continue;
        }
        // The window only lends its controls: nothing read for printing is written back.
        window.changed = false;
        PrintedInvoice invoice = printedinvoice(window);
        std::optional<Failure> told;
        const bool fits = invoiceShipToFits(printer, invoice, settings().condensedinvoice == 1, told);
        if (told)
            showFailure(*told);
        invoices[number] = fits ? std::optional<PrintedInvoice>(std::move(invoice)) : std::nullopt;
    }
    return invoices;
}

// The queue as it was before a run whose document did not go out: nothing of it was printed.
struct QueueSnapshot {
    std::vector<QStringList> rows;
    QueueSnapshot()
    {
        const Grid& grid = jobsgrid();
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            rows.push_back(cells);
        }
    }
    void restore() const
    {
        Grid& grid = jobsgrid();
        grid.setRows(1 + static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            for (int c = 0; c < grid.Cols(); ++c)
                grid.setTextMatrix(r + 1, c, rows[r].value(c));
        }
    }
};

// Writes the queue after a run; a queue file that cannot be written is told, the jobs printed
// staying out of the queue in memory (the next change of the queue writes them out).
void savequeue(const QString& title)
{
    try {
        saveprintjobs();
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), title);
    }
}

// A label's fit as the run reads it, what the seller must hear of it told at once.
LabelFit toldFit(LabelFit fit, const std::optional<Failure>& told)
{
    if (told)
        showFailure(*told);
    return fit;
}

void tellfailure(const std::exception& e, const QString& title)
{
    if (const auto* p = dynamic_cast<const PrinterError*>(&e))
        showErrorBox(p->number(), p->description(), title);
    else if (const auto* f = dynamic_cast<const TableFileError*>(&e))
        showErrorBox(75, f->message(), title);
    else
        showErrorBox(5, QString::fromStdString(e.what()), title);
}

} // namespace queueruns_detail

namespace qrd = queueruns_detail;

PrintJobCounts countprintjobs(bool setupfirst)
{
    if (setupfirst && !settings().printersetupdone)
        showprintersetupform();
    PrintJobCounts counts;
    const Grid& grid = jobsgrid();
    const int avery = grid.colIndexOf(qrd::kAvery);
    const int priority = grid.colIndexOf(qrd::kPriority);
    const int invoice = grid.colIndexOf(qrd::kInvoice);
    for (int r = 1; r < grid.Rows(); ++r) {
        counts.avery += !grid.TextMatrix(r, avery).isEmpty();
        counts.priority += !grid.TextMatrix(r, priority).isEmpty();
        counts.invoice += !grid.TextMatrix(r, invoice).isEmpty();
    }
    return counts;
}

void printaveryqueue()
{
    const PrintJobCounts counts = countprintjobs();
    if (counts.avery == 0) {
        msgbox(QStringLiteral("There are no Avery Print Jobs Queued"), MsgButtons::OkOnly,
               QStringLiteral("Avery Label Queue Empty"), MsgIcon::Information);
        return;
    }
    const QString type = settings().averylabeltype;
    // The labels' return block needs the seller's address: asked once, before the run.
    if (type == kPriorityMailLabel && customlabellayout().layoutsaved && !returnAddressReady())
        return;
    if (msgbox(QStringLiteral("%1 Label(s) to Print on Avery %2 Label Format. Ready ?").arg(counts.avery).arg(type),
               MsgButtons::YesNo, QStringLiteral("Confirm Ready to Print Avery Labels"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    g().dialogcancelled = false;
    if (!chooselabelposition()) {
        g().dialogcancelled = false;
        return;
    }
    doevents();
    Printer& p = printer();
    const qrd::QueueSnapshot before;
    const std::int16_t start = settings().labelposition;
    try {
        if (p.DeviceName() != settings().labelprinter)
            choosePrinter(settings().labelprinter);
        p.setOrientation(PrintOrientation::Portrait);
        p.setDocumentName(QStringLiteral("Avery Labels"));
        const std::map<QString, std::optional<QString>> addresses =
            qrd::fittedAddresses(qrd::kAvery, [&](const QString& address) {
                std::optional<Failure> told;
                return qrd::toldFit(averylabelfits(p, type, address, told), told);
            });
        bool stopped = false;
        qrd::walkqueue(qrd::kAvery, [&](const QString& userid) {
            const auto found = addresses.find(userid);
            stopped = stopped || found == addresses.end();
            if (stopped || !found->second)
                return false;
            return printlabelorsetup(p, type, *found->second);
        });
        // Labels that did not go out (the preview closed unprinted) used neither the sheet nor
        // their jobs.
        if (!p.EndDoc()) {
            before.restore();
            setSetting(&Settings::labelposition, start);
        }
    } catch (const std::exception& e) {
        p.KillDoc();
        before.restore();
        setSetting(&Settings::labelposition, start);
        qrd::tellfailure(e, qrd::kLabelErrorTitle);
    }
    qrd::savequeue(qrd::kLabelErrorTitle);
}

void printpriorityqueue()
{
    const PrintJobCounts counts = countprintjobs();
    if (counts.priority == 0) {
        msgbox(QStringLiteral("There are no Priority Mail Print Jobs Queued"), MsgButtons::OkOnly,
               QStringLiteral("Priority Mail Label Queue Empty"), MsgIcon::Information);
        return;
    }
    // Every label's return block needs the seller's address: asked once, before the run.
    if (customlabellayout().layoutsaved && !returnAddressReady())
        return;
    Printer& p = printer();
    p.setOrientation(PrintOrientation::Portrait);
    bool stopped = false;
    try {
        const std::map<QString, std::optional<QString>> addresses =
            qrd::fittedAddresses(qrd::kPriority, [&](const QString& address) {
                std::optional<Failure> told;
                return qrd::toldFit(customLabelFits(p, address, told), told);
            });
        qrd::walkqueue(qrd::kPriority, [&](const QString& userid) {
            const auto found = addresses.find(userid);
            stopped = stopped || found == addresses.end();
            if (stopped || !found->second)
                return false;
            const std::optional<QString>& address = found->second;
            const MsgResult answer
                = msgbox(QStringLiteral("Ready to Print Priority Mail Label for:\r\n\r\n%1\r\n\r\nClick Yes when Ready to Print")
                             .arg(*address),
                         MsgButtons::YesNoCancel, QStringLiteral("Priority Mail Label Print Job"), MsgIcon::Question);
            if (answer == MsgResult::Cancel) {
                stopped = true;
                return false;
            }
            if (answer != MsgResult::Yes)
                return false;
            // Each label is a document of its own that has gone out once this answers: its job leaves
            // the queue file before the next label, so a run broken off never prints it again.
            return printlabelorsetup(p, kPriorityMailLabel, *address);
        }, true);
    } catch (const std::exception& e) {
        p.KillDoc();
        qrd::tellfailure(e, qrd::kLabelErrorTitle);
    }
    qrd::savequeue(qrd::kLabelErrorTitle);
    p.setOrientation(PrintOrientation::Portrait);
    try {
        p.EndDoc();
    } catch (const std::exception& e) {
        qrd::tellfailure(e, qrd::kLabelErrorTitle);
    }
}

QString invoicerecallpath()
{
    return g().apppath + QStringLiteral("/Data/_Invoice_Recall.txt");
}

void saveinvoicerecall()
{
    const Grid& grid = jobsgrid();
    if (grid.Rows() <= 1)
        return;
    QByteArray text;
    for (int r = 1; r < grid.Rows(); ++r) {
        const QString number = grid.text(r, qrd::kInvoice);
        if (!number.isEmpty())
            text += number.toLocal8Bit() + "\r\n";
    }
    SaveFile file(invoicerecallpath());
    file.write(text.constData(), text.size());
    file.commit();
}

bool findinvoice(invoiceform& window, const QString& number, std::set<QString>* unreadable)
{
    window.initialize();
    bool found = false;
    try {
        for (const QString& key : statusfoldernodekeys()) {
            if (unreadable == nullptr) {
                if (!loadtogrid(key))
                    continue;
            } else {
                if (unreadable->count(key) > 0)
                    continue;
                std::optional<Failure> told;
                if (!loadtogrid(key, told)) {
                    unreadable->insert(key);
                    if (told)
                        showFailure(*told);
                    continue;
                }
            }
            const Grid& folder = togrid();
            const int col = folder.colIndexOf(col::InvoiceNumber);
            if (col < 0)
                continue;
            for (int r = 1; r < folder.Rows(); ++r) {
                if (folder.TextMatrix(r, col).compare(number, Qt::CaseInsensitive) == 0) {
                    transfertogridtoinvoicegrid(r);
                    found = true;
                }
            }
            if (found)
                break;
        }
        if (found) {
            window.activatestuff();
            window.calculateinvoicegridtotals();
            window.calculatetotalsgridtotals();
        }
    } catch (const std::exception&) {
        found = false;
    }
    togrid().Clear();
    togrid().setRows(1);
    return found;
}

void printinvoicequeue()
{
    // The run fills the invoice window with each invoice: one the seller has open is not taken over.
    if (invoiceformloaded() && getinvoiceform().isVisible()) {
        msgbox(QStringLiteral("Close the invoice window first: the queued invoices are printed with it."),
               MsgButtons::OkOnly, QStringLiteral("Invoice Window Open"), MsgIcon::Exclamation);
        return;
    }
    // A folder whose load failed holds no invoice to print: nothing to save, and the load told it.
    if (gridloadedwhole(fromgrid()))
        savefolder(g().currentfolderkey);
    doevents();
    const PrintJobCounts counts = countprintjobs();
    if (counts.invoice == 0) {
        msgbox(QStringLiteral("There are no Invoices Queued"), MsgButtons::OkOnly, QStringLiteral("Invoice Queue Empty"),
               MsgIcon::Information);
        return;
    }
    if (msgbox(QStringLiteral("There are %1 Invoices to Print. Ready ?").arg(counts.invoice), MsgButtons::YesNo,
               QStringLiteral("Make Sure Printer is Ready"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const QString title = QStringLiteral("Error Printing Invoices");
    try {
        saveinvoicerecall();
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), title);
        return;
    }
    BusyScope busy;
    Printer& p = printer();
    const qrd::QueueSnapshot before;
    try {
        choosePrinter(settings().defaultprinter);
        p.setOrientation(PrintOrientation::Portrait);
        p.setPrintQuality(settings().printquality);
        p.setDocumentName(QStringLiteral("Invoices"));
        const std::map<QString, std::optional<PrintedInvoice>> invoices = qrd::fittedInvoices(p);
        qrd::walkqueue(qrd::kInvoice, [&](const QString& number) {
            const auto found = invoices.find(number);
            if (found == invoices.end() || !found->second)
                return false;
            const PrintedInvoice& invoice = *found->second;
            if (settings().condensedinvoice == 1) {
                showFailures(printcondensedinvoice(p, invoice));
                p.NewPage();
                return true;
            }
            // A copy count below one prints one copy, as the invoice's own Print Invoice does.
            const int copies = std::max<int>(1, settings().invoicecopies);
            for (int copy = 0; copy < copies; ++copy) {
                // Plain, as its address was fitted: a label printed before may have left italic.
                p.setFontBold(false);
                p.setFontItalic(false);
                p.setForeColor(qRgb(0, 0, 0));
                showFailures(printfullinvoice(p, invoice));
                p.NewPage();
            }
            return true;
        });
        if (!p.EndDoc())
            before.restore();
    } catch (const std::exception& e) {
        p.KillDoc();
        before.restore();
        qrd::tellfailure(e, title);
    }
    if (invoiceformloaded()) {
        getinvoiceform().changed = false;
        unloadinvoiceform();
    }
    qrd::savequeue(title);
}

} // namespace bm
