#include "invoice/ui/invoiceform.h"

#include "buyers/ui/leavefeedback.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/openinvoice.h"
#include "platform/dialogs.h"
#include "print/ui/customlabelform.h"
#include "print/ui/invoiceprintcommand.h"
#include "print/ui/invoicewindowprint.h"
#include "print/ui/labelcommand.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>

// The invoice window's toolbar: its commands by key, the buttons and menu entries that run them and
// their Alt keys (the class is declared in invoiceform.h).

namespace bm {

// ---- the toolbar and its keys ------------------------------------------------------------------------

void invoiceform::registercommands()
{
    m_commands.clear();
    const auto own = [this](const char* key, const char* shortcut, const char* procedure, std::function<void()> run) {
        m_commands.add({QString::fromUtf8(key), QString(), QKeySequence(QString::fromUtf8(shortcut)), std::move(run),
                        alwaysRunsWhileBusy, QStringLiteral("invoice"), QString::fromUtf8(procedure)});
    };
    own("Update Info", "Alt+U", "update", [this] { update(); });
    own("Print Invoice", "Alt+I", "printinvoice", [this] { printinvoice(*this); });
    own("Condensed", "", "printcondensedinvoice", [this] { printcondensed(); });
    own("Print Label", "Alt+L", "printlabel", [this] { printlabel(*this); });
    own("Avery Label", "", "addprintjob", [this] { labelcommand(QStringLiteral("Avery Label")); });
    own("Priority Label", "", "addprintjob", [this] { labelcommand(QStringLiteral("Priority Label")); });
    own("Priority LabelII", "", "priorityIIprint", [this] { labelcommand(QStringLiteral("Priority LabelII")); });
    own("Addressbook Label", "", "addtoaddressbookque", [this] { addtoaddressbookque(); });
    own("Dazzle Label", "", "sendtodazzle", [this] { labelcommand(QStringLiteral("Dazzle Label")); });
    own("Send Email", "Alt+S", "sendemailprocessing", [this] { sendemail(); });
    own("Feedback", "", "leavefeedbackfrominvoice", [this] {
        leavefeedbackfrominvoice();
        changed = true;
        feedbackstatus();
    });
    own("Next", "Alt+N", "next", [this] { nextinvoice(); });
    own("Close", "Alt+X", "close", [this] { closeinvoice(); });
}

void invoiceform::initializesendmaillist()
{
    QAction* button = nullptr;
    for (QAction* action : Toolbar1->actions()) {
        if (action->objectName() == QLatin1String("Send Email"))
            button = action;
    }
    if (!button || !button->menu())
        return;
    QMenu* menu = button->menu();
    qDeleteAll(menu->actions());
    const Grid& table = brindgrid();
    QStringList keys;
    for (int r = 0; r < table.Rows() && table.Cols() >= 2; ++r) {
        const QString title = table.TextMatrix(r, 0);
        if (title.trimmed().isEmpty())
            continue;
        // An entry is a letter because it stands in this menu, whatever its title holds ("Label"
        // included); its key is the letter's status and title, and a second letter of the same
        // status and title is the same entry.
        const QString key = table.TextMatrix(r, 1) + QLatin1Char('|') + title;
        if (keys.contains(key))
            continue;
        keys.append(key);
        if (!m_commands.contains(key)) {
            m_commands.add({key, title, QKeySequence(), [this, title] { sendletter(title); }, alwaysRunsWhileBusy,
                            QStringLiteral("invoice"), QStringLiteral("sendemailprocessing")});
        }
        // A menu takes "&" for the mark of a shortcut letter: "&&" shows the title as typed.
        QAction* entry = menu->addAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        entry->setObjectName(key);
        connect(entry, &QAction::triggered, this, [this, key] { Toolbar1_ButtonMenuClick(key); });
    }
    refreshtoolbar();
}

void invoiceform::refreshtoolbar()
{
    for (QAction* action : Toolbar1->actions()) {
        const QString key = action->objectName();
        if (!m_commands.contains(key))
            continue;
        action->setEnabled(!m_heldback.contains(key));
        action->setToolTip(action->data().toString());
    }
}

void invoiceform::Toolbar1_ButtonClick(const QString& key)
{
    runtoolbarcommand(key, true);
}

void invoiceform::Toolbar1_ButtonMenuClick(const QString& key)
{
    runtoolbarcommand(key, false);
}

void invoiceform::runtoolbarcommand(const QString& key, bool button)
{
    // A command runs only from a usable toolbar: not during a cell edit or another command's yields,
    // and not for a button its rules hold back.
    if (m_commandrunning || !Toolbar1->isEnabled() || m_heldback.contains(key))
        return;
    // A button takes no focus from the status box: what was typed there is entered first, as leaving
    // the box enters it, so the command reads the status the invoice has. Entering it was the update.
    if (enterstatus() && key == QLatin1String("Update Info"))
        return;
    const QScopedValueRollback running(m_commandrunning, true);
    // A combined invoice is written back whatever button ends it.
    if (button && invoiceg().combininginvoices)
        changed = true;
    try {
        checkdazzleop(*this);
    } catch (const std::exception&) {
        // The label program's log reports its own failures; the command goes on.
    }
    m_commands.run(key);
}

bool invoiceform::writtenback()
{
    if (!changed)
        return true;
    applyinfotoinvoicewindow();
    applyinfofrominvoicegrid();
    // A write-back that failed has told the seller and left `changed` set.
    return !changed;
}

void invoiceform::nextinvoice()
{
    // The buyer stays until the invoice and its address are stored: the next one would be filled in
    // over the edits.
    updateaddress();
    if (!writtenback())
        return;
    Image1->hide();
    invoiceg().invoicedone = true;
    if (settings().showinvoicemodal == 1)
        hide();
}

void invoiceform::closeinvoice()
{
    if (!writtenback())
        return;
    invoiceg().invoicedone = true;
    g().dialogcancelled = true;
    if (invoiceformloaded() && &getinvoiceform() == this)
        unloadinvoiceform();
    else if (Form_Unload())
        hide();
}

void invoiceform::printcondensed()
{
    if (msgbox(QStringLiteral("Print Condensed Invoice ?"), MsgButtons::YesNo, QStringLiteral("Confirm Print Invoice"),
               MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The condensed layout for this one printout: the seller's own choice comes back however it ends.
    const QScopedValueRollback condensed(settings().condensedinvoice, std::int16_t(1));
    printcondensedinvoicecommand(*this);
}

void invoiceform::sendletter(const QString& title)
{
    invoiceg().emailtype = title;
    sendemail();
}

invoiceform::KeptInvoice invoiceform::keepinvoice() const
{
    KeptInvoice kept;
    for (int r = 0; r < m_items.Rows(); ++r)
        kept.items.push_back(m_items.rowTexts(r));
    for (int r = 0; r < m_totals.Rows(); ++r)
        kept.totals.push_back(m_totals.rowTexts(r));
    kept.status = Combo3->currentText();
    kept.statusdate = Label10->text();
    kept.paidvia = Combo1->currentText();
    kept.shipvia = Combo2->currentText();
    kept.changed = changed;
    return kept;
}

void invoiceform::putbackinvoice(const KeptInvoice& kept)
{
    const auto putback = [](Grid& grid, const std::vector<QStringList>& rows) {
        grid.setRows(static_cast<int>(rows.size()));
        for (int r = 0; r < grid.Rows(); ++r) {
            const QStringList& cells = rows[static_cast<size_t>(r)];
            for (int c = 0; c < grid.Cols() && c < cells.size(); ++c)
                grid.setTextMatrix(r, c, cells[c]);
        }
    };
    putback(m_items, kept.items);
    putback(m_totals, kept.totals);
    if (!invoicenumber.isEmpty()) {
        for (int r = 1; r < m_items.Rows(); ++r) {
            if (!trimBlanks(m_items.text(r, col::Key)).isEmpty())
                m_items.setText(r, col::InvoiceNumber, invoicenumber);
        }
    }
    setshownstatus(kept.status, kept.statusdate);
    Combo1->setEditText(kept.paidvia);
    Combo2->setEditText(kept.shipvia);
    changed = kept.changed;
}

void invoiceform::setshownstatus(const QString& status, const QString& date)
{
    const QSignalBlocker quiet(Combo3);
    Combo3->setEditText(status);
    Label10->setText(date);
}

QString invoiceform::statusboxtext() const
{
    return Combo3->currentText();
}

void invoiceform::settoolbarenabled(bool enabled)
{
    enabletoolbar(enabled);
}

void invoiceform::labelcommand(const QString& key)
{
    const QString userid = Label5->text().trimmed();
    const QString address = addresstext();
    const bool both = !userid.isEmpty() && !address.trimmed().isEmpty();
    if (key == QLatin1String("Avery Label")) {
        if (!both)
            return;
        invoiceg().labeltype = QStringLiteral("Avery");
        queueprintjob(QStringLiteral("Avery"), userid);
    } else if (key == QLatin1String("Priority Label")) {
        if (!both)
            return;
        if (settings().dontqueueprioritylabels != 1) {
            invoiceg().labeltype = QStringLiteral("Priority");
            queueprintjob(QStringLiteral("Priority"), userid);
        } else {
            confirmprioritylabel(address);
        }
    } else if (key == QLatin1String("Priority LabelII")) {
        invoiceg().labeltype = QStringLiteral("PriorityII");
        if (!address.trimmed().isEmpty())
            priorityIIprint(*this);
    } else if (key == QLatin1String("Dazzle Label")) {
        invoiceg().labeltype = QStringLiteral("Dazzle");
        sendtodazzle(*this);
    }
}

} // namespace bm
