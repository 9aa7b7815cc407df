#pragma once

#include "core/commandtable.h"
#include "invoice/invoicepanelvalues.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "ui_invoiceform.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QCloseEvent;
class QResizeEvent;
class QShortcut;

namespace bm {

namespace invoiceform_detail {
class CellDelegate;
}

// The invoice window: the sale records of one buyer that make up one invoice, in the item grid
// `invoicegrid` (one record per row, by column key), the nine totals in `totalsgrid` under it, and
// the buyer and shipping panels above. The window only reads its controls, calls the invoice logic
// (invoicetotals, invoicetaxes, invoicespread, shippingrules, combinedpayment) and shows the result.
//
// An edit in either grid starts with BeforeEdit, which may prepare the cell (the default tax, the
// full amount to pay) or refuse it, and ends with AfterEdit when the seller commits it; an edit the
// seller abandons (Escape) leaves the window as it was, apart from a tax its start applied, which
// stays and counts as a change.
class invoiceform : public QDialog, private Ui::invoiceform
{
    Q_OBJECT

public:
    explicit invoiceform(QWidget* parent = nullptr);
    ~invoiceform() override;

    // ---- filling the window ----
    // Clears and sets up the whole window: lists, both grids, the toolbar.
    void initialize();
    // Between two buyers: the per-invoice fields and both grids, the lists kept. The payment method,
    // shipper, tracking and status boxes and the user ID, status date and card labels still show the
    // last invoice's until activatestuff sets them (or emptyHeldBoxes empties them).
    void initialize2();
    // The boxes and labels initialize2 held emptied, as initialize2 once emptied them: called before
    // anything is shown to the seller between two buyers (a notice, a failure) and before a run
    // ends with them held, so that no box or label of the window speaks of the last buyer meanwhile.
    void emptyHeldBoxes();
    // Fills the window from the item rows once they are in the item grid.
    void activatestuff();
    void setinvoicenumberdisplay();
    int itemsininvoice() const;
    void loadshipperlist();
    void loadpaymethodlist();
    void initializestatuslist();
    bool notinstatuslist(const QString& status) const;
    void initializeinvoicebuttons();
    // The Send Email menu: one entry per form letter of the status table.
    void initializesendmaillist();

    // ---- totals, taxes, charges and payments ----
    void calculateinvoicegridtotals();
    void calculatetotalsgridtotals();
    void initializeinvoicegrid();
    void initializetotalsgrid();
    void savetotalsgrid();
    void settotalsgridwidth();
    // True when the tax was applied (false: cancelled, or the second tax is off).
    bool applydefaulttax();
    bool applydefaultothertax();
    void clearsalestax();
    void clearothertax();
    void applyshipping();
    void applypacking();
    void applyinsurance();
    void applyothercharge();
    void applyamountpaid();
    // Asks for the amount paid when something is due and nothing is paid yet.
    void checkpaidamount();
    void applyshippingrules();
    void applybuyercombinedpayment();

    // ---- the status update ----
    // The seller chose a status from the list (or typed one of the list and entered it).
    void Combo3_Click();
    // Insists on an amount, a payment method and a shipper for the paid and shipped statuses, numbers
    // the invoice, marks its items sold, writes the HTML invoice and copies the panel into the item
    // rows. A status applies whole or not at all: a question the seller cancels, or a number not
    // given, leaves the rows and the panel as the update found them and puts the status and date back
    // as the rows hold them.
    void update();
    void updatetowinningstatus();
    void checkpaidvia();
    void checkshipvia();
    bool invalidstatus() const;
    void updatestatushist(const QString& history);
    // While an item runs: no status, status date, letter, printout or feedback. The buttons it holds
    // back are shown by the next refreshtoolbar (activatestuff's feedbackstatus): Feedback, let go
    // here and held back again there, would be enabled and disabled, and painted, for nothing.
    void isrunning();
    // False when the invoice has no number and none was given (the seller cancelled the first one).
    bool updateinvoicenumber();
    // The form letter of the chosen status becomes the one Send Email sends.
    void findemailtype();

    // ---- the buyer panel ----
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Combo1_Click();
    void Combo2_Click();
    void Text2_Change();
    void Text2_DblClick();
    void Label2_DblClick();
    void Label5_Click();
    void Image1_Click();
    void Label8_DblClick();
    void Label10_MouseDown(int button);
    void Label12_Click();
    // Stores an edited address in the buyer's address book entry.
    void updateaddress();
    void addtoaddressbookque();
    void updateaddressfrompaypal();
    void notesaction();
    void shownotesicon();
    void applynotestoinvoicegrid(const QString& flag);
    InvoicePanel panel() const;
    // The buyer's user ID as the panel shows it.
    QString shownuserid() const;
    // The address box takes the focus (a command that needs an address the seller must type).
    void focusaddress();
    // A label made for the invoice: its tracking number into the Tracking # box, and the shipper.
    void settrackingnumber(const QString& number);
    void setshownshipvia(const QString& shipvia);
    // Whether the Self-Insured box is ticked.
    bool selfinsuredticked() const;

    // ---- the toolbar and its keys ----
    // A button (or its Alt key) and an entry of a button's menu: the command of that key.
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);
    // The window's commands: every button and menu entry of the toolbar by its key.
    const CommandTable& commands() const { return m_commands; }

    // ---- sending a letter (the letters call these on the open window) ----
    // What a letter's send that sent nothing puts back: the item rows, the totals, the status and its
    // date, the payment method, the shipper and `changed`.
    struct KeptInvoice {
        std::vector<QStringList> items;
        std::vector<QStringList> totals;
        QString status;
        QString statusdate;
        QString paidvia;
        QString shipvia;
        bool changed = false;
    };
    KeptInvoice keepinvoice() const;
    // Puts the invoice back as it was kept; a number drawn meanwhile stays the invoice's (in the
    // caption and in its item rows), as the counter gave it away.
    void putbackinvoice(const KeptInvoice& kept);
    // The status box and the status date as the program sets them: the box's click handler does not run.
    void setshownstatus(const QString& status, const QString& date);
    QString statusboxtext() const;
    void settoolbarenabled(bool enabled);
    // The address box in the form the program keeps (CR LF), and shown.
    QString addresstext() const;
    void showaddress(const QString& address);

    // ---- the buyer's other items ----
    void seeifwinningotheritems();
    void seeifincongrats();
    void feedbackstatus();

    // ---- window settings ----
    void loadinvoicescreensettings();
    void saveinvoicescreensettings();

    // ---- the grids' events ----
    void invoicegrid_BeforeEdit(int row, int col, bool& cancel);
    void invoicegrid_AfterEdit(int row, int col);
    void invoicegrid_AfterUserResize(int row, int col);
    void totalsgrid_BeforeEdit(int row, int col, bool& cancel);
    void totalsgrid_AfterEdit(int row, int col);
    void totalsgrid_KeyUp(int keycode, int shift);
    void totalsgrid_MouseDown(int button, int shift, int x, int y);

    // Closing: stores what the window keeps and writes a changed invoice back. False, with the
    // window kept, while a transfer that the window's commands started is still executing.
    bool Form_Unload();

    // ---- form-level state ----
    bool changed = false;
    QString oldstatus;
    QString oldaddress;
    // Whether the address box shows what the address book holds (false when it could not be read).
    bool addressknown = true;
    QString invoicenumber;
    bool altdown = false;
    bool dazzlepending = false;
    QString dazzledcc;
    // What Send Email and each letter of its menu run once invoiceg().emailtype names the letter:
    // sendemailprocessing (lettersend.h). The toolbar's tests put a recorder in its place.
    std::function<void()> sendemail;

    // The item grid's and the totals grid's records, for the logic and for tests.
    Grid& items() { return m_items; }
    const Grid& items() const { return m_items; }
    Grid& totals() { return m_totals; }
    const Grid& totals() const { return m_totals; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape does not close the invoice: it ends a cell edit, and the seller leaves the window by
    // its close box (or, once they are built, by Next and Close).
    void reject() override;

public:
    // The status box commits a typed status when it loses the focus, also when the window goes (Next
    // hides it, the close box unloads it): an update then would number and change rows that were
    // already written back, so a window going away takes no status from the box; what was typed there
    // was entered before the write-back (enterstatus). A window shown again takes no edit from the
    // focus its dialog gives back to a box.
    void setVisible(bool visible) override;

private:
    void Form_Resize();
    // The user ID, status date and card labels emptied for the next buyer.
    void emptyLabels();
    // The amount a totals cell holds, or a message with the operation's title when it is none.
    std::optional<Cents> typedtotal(int row, const QString& title);
    // Spreads the amount of a totals row over the items' cell `key`; a message with `title` when it
    // cannot.
    void spreadtotal(int row, QStringView key, const QString& title);
    // After every change of the item rows: the totals grid shows their sums.
    void showtotals();
    // An edit that ended without a commit.
    void editabandoned(bool totalsGrid, int row, int col);
    // Whether typed text may stand in the cell (an amount cell takes an amount); a refusal is told.
    bool typedtextaccepted(const QString& typed);
    // The item rows as an edit found them once it opened (after what its start prepared).
    void keeprowsbeforeedit();
    // Every cell of the item grid, row by row, and the item grid put back to them.
    std::vector<QStringList> itemrowtexts() const;
    void putitemrowtexts(const std::vector<QStringList>& rows);
    // False, with the rows put back as the edit found them and the seller told, when what `typed`
    // made of the rows leaves a total that cannot be computed (while every total could be before).
    bool editkepttotalscomputable(const QString& typed);
    // The item grid as wide as its shown columns, the totals grid under it as wide as its two.
    void sizegrids();
    // The height of the item grid's header, measured again only when what it shows could change it.
    int itemHeaderHeight();
    void fititemnumbers();
    // The tax `taxKey` at the stored rate (or the rate the seller types when asked); false when the
    // seller cancelled.
    bool applytaxat(Rate stored, QStringView taxKey);
    void enabletoolbar(bool enabled);
    // Next or Close by key while a cell is edited: the edit is committed, then the command runs.
    void leaveduringedit(const QString& key);

    // The toolbar's commands, and each button shown as its command and the rules allow.
    void registercommands();
    void refreshtoolbar();
    // A button's command (`button`) or a menu entry's: the label program's number picked up first.
    void runtoolbarcommand(const QString& key, bool button);
    // Next and Close: a changed invoice copied into its rows and written back; false while it is not.
    bool writtenback();
    // Ends a cell edit still open as a click elsewhere ends it (the close box takes no focus from it).
    void commitopenedits();
    void nextinvoice();
    void closeinvoice();
    void printcondensed();
    void sendletter(const QString& title);
    void labelcommand(const QString& key);
    // The status box: the seller's choice withdrawn, the status and date as the rows hold them.
    void withdrawstatus();
    // The part of the update that may be refused: the questions of the status, then the number and
    // the sold mark; false, with everything they changed put back and the status withdrawn, when the
    // seller cancelled a question or no number was given.
    bool takestatus(const QString& status);
    // A status typed into the status box is entered by Enter, by leaving the box, and before a command
    // of the window or its close box reads the box: a status of the list takes effect as a picked one
    // does, any other text (an emptied box too) is refused with a message and the box shows the
    // invoice's status again. False when nothing was typed since the box was last set.
    bool enterstatus();
    // The panel's clickable labels and boxes that tell when they are clicked or entered.
    bool panelevent(QObject* watched, QEvent* event);

    Grid m_items;
    Grid m_totals;
    invoiceform_detail::CellDelegate* m_itemsDelegate = nullptr;
    invoiceform_detail::CellDelegate* m_totalsDelegate = nullptr;
    // The cell being edited, its text before the edit began, and whether its start changed the rows
    // (a tax applied).
    int m_editRow = -1;
    std::vector<QShortcut*> m_editShortcuts;
    QString m_typedKey;   // the text of the last key pressed on the item grid
    int m_editCol = -1;
    QString m_editOld;
    bool m_editPrepared = false;
    std::vector<QStringList> m_rowsBeforeEdit;
    bool m_totalsFitBeforeEdit = true;
    CommandTable m_commands;
    // Buttons that the invoice's items hold back (running items, feedback given), by key.
    QSet<QString> m_heldback;
    // A command of the window runs: no second one starts from a key or a click in its yields.
    bool m_commandrunning = false;
    // The seller typed into the status box since the program last set it.
    bool m_statustyped = false;
    // initialize2 left the payment method, shipper and tracking boxes for activatestuff to set.
    bool m_panelheld = false;
    // The window is being shown: a focus-in meanwhile is the dialog's, not the seller's.
    bool m_showing = false;
    // The widest label of the totals grid as last measured, with the labels and font it was measured
    // in (Form_Resize runs twice a Next, and each measure shapes every label anew).
    QStringList m_measuredLabels;
    QFont m_measuredFont;
    int m_measuredWidth = 0;
    // The item grid's header height as last measured, with what it was measured from (sizegrids runs
    // twice a Next, and the header lets its own measure go at every change of the grid's cells).
    QList<QVariant> m_headerLook;
    int m_headerHeight = 0;
};

// The one invoice window: made, hidden, by the first call; released by unloadinvoiceform, after
// which the next call makes a fresh one.
invoiceform& getinvoiceform();
// Whether the window exists now.
bool invoiceformloaded();
// Unloads the window as its Form_Unload does; false when that refused and the window stays.
bool unloadinvoiceform();
// The hooks the invoice window fills.
void fillinvoicehooks();

// "****" and the last four digits of a card number; "" for a number without digits. The full
// number is shown only in the card dialog.
QString maskedcardnumber(const QString& number);

} // namespace bm
