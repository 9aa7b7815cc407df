/*
 * Drives the window in which the seller downloads PayPal payments, looks through them and has them
 * processed. The constructor builds the parts, then Form_Load fills them from the settings and the
 * saved payments. A download runs inside its button's click while events go on arriving, so
 * m_downloading holds back the toolbar's commands and the closing of the window until it has
 * ended. Processing ends the window, which gives way to the list of unplaced payments when there
 * are any. Closing goes through done, which saves the settings and empties the tables once.
 */
#include "paypal/ui/paypalpaymentsform.h"

#include "core/busyscope.h"
#include "core/configfile.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "dialogs/ui/toolbarbuttons.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentdownload.h"
#include "paypal/ui/pppbadform.h"
#include "paypal/ui/processorrun.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "platform/windowplace.h"
#include "web/netform.h"
#include "web/pagesafety.h"

#include <QAction>
#include <QFontMetrics>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>

#include <iterator>
#include <utility>
#include <vector>

namespace bm {

namespace paypalpaymentsform_detail {

// Alt and the caption's first letter reach each button from the keyboard ("Exit": Alt+X).
constexpr ToolbarButton kButtons[] = {
    {"Download", "Download", "download", "Download PayPal Payments", QStyle::SP_ArrowDown, Qt::Key_D},
    {"Process", "Process", "cash", "Process Payments", QStyle::SP_DialogApplyButton, Qt::Key_P},
    {"Help", "Help", "help", "Help", QStyle::SP_DialogHelpButton, Qt::Key_H},
    {"Close", "Exit", "exit", "Close Window", QStyle::SP_DialogCloseButton, Qt::Key_X},
};

// The main window's progress bar from the transfer's state: connecting 1 to response received 6,
// disconnecting 0; the other states leave it.
int progressstep(int state)
{
    // The caller leaves the bar alone on -1. Zero could not serve for that, since it is the value
    // that empties the bar on disconnecting.
    switch (state) {
    case icConnecting: return 1;
    case icConnected: return 2;
    case icRequesting: return 3;
    case icRequestSent: return 4;
    case icReceivingResponse: return 5;
    case icResponseReceived: return 6;
    case icDisconnecting: return 0;
    default: return -1;
    }
}

const QString kTrademark = QStringLiteral("PayPal\u00AE is a registered trademark of PayPal");

// The pages a download could not read, as its box names them: the first ten, then how many more, so
// that a month of payments PayPal would not give still leaves the box on the screen.
constexpr int kUnreadNamed = 10;
QString unreadlines(const QStringList& unread)
{
    // Twelve pages give ten lines and "and 2 more"; ten or fewer are all named, with no line after
    // them.
    QString text = unread.mid(0, kUnreadNamed).join(QStringLiteral("\r\n"));
    if (unread.size() > kUnreadNamed)
        text += QStringLiteral("\r\nand %1 more").arg(unread.size() - kUnreadNamed);
    return text;
}

} // namespace paypalpaymentsform_detail

namespace ppf = paypalpaymentsform_detail;

paypalpaymentsform::paypalpaymentsform(QWidget* parent)
    : QDialog(parent)
{
    // The order counts: setupUi makes the widgets that everything below uses, makesetupmenu makes
    // the actions, and Form_Load sets the marks on both, so it comes last.
    setupUi(this);
    Inet1 = new Transfer(QStringLiteral("Inet1"), this);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel names references and pages as PayPal wrote them: plain text, never markup.
    m_panel1->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_panel1, 1);
    makesetupmenu();

    // The view shows the form's own table, so the code changes rows through m_details and not
    // through the view. The seller cannot edit cells, as the edit triggers are off.
    detailsgrid->setGrid(&m_details);
    detailsgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = detailsgrid->palette();
    colours.setColor(QPalette::Text, QColor(0, 100, 0));
    colours.setColor(QPalette::Highlight, QColor(220, 250, 220));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    detailsgrid->setPalette(colours);

    connect(detailsgrid, &GridView::DblClick, this, &paypalpaymentsform::detailsgrid_DblClick);
    connect(detailsgrid, &GridView::MouseDown, this, &paypalpaymentsform::detailsgrid_MouseDown);
    connect(Inet1, &Transfer::StateChanged, this, &paypalpaymentsform::Inet1_StateChanged);
    // These buttons are connected by clicked, which setChecked does not send. Form_Load can
    // therefore set the marks from the settings without each one being stored again.
    connect(Option1, &QRadioButton::clicked, this, &paypalpaymentsform::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &paypalpaymentsform::Option2_Click);
    connect(Option3, &QRadioButton::clicked, this, &paypalpaymentsform::Option3_Click);
    connect(Check1, &QCheckBox::clicked, this, &paypalpaymentsform::Check1_Click);
    Form_Load();
}

paypalpaymentsform::~paypalpaymentsform() = default;

void paypalpaymentsform::makesetupmenu()
{
    menubar = new QMenuBar(this);
    menubar->setObjectName(QStringLiteral("menubar"));
    windowLayout->setMenuBar(menubar);
    smain = menubar->addMenu(QStringLiteral("&Setup"));
    smain->setObjectName(QStringLiteral("smain"));
    // Makes one checkable item of the menu. The object name is the member's name, and the handler
    // is a member function called on this window.
    const auto item = [this](const char* name, const QString& caption, void (paypalpaymentsform::*handler)()) {
        QAction* action = smain->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        // The handler turns the mark over itself, as the menu item's click did.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            // Qt has already turned the mark over when triggered arrives, so it is put back for
            // the handler to turn. From unmarked: Qt marks it, this line unmarks it, and
            // setitemsetting marks it and stores 1. Without this line the stored value would be
            // the old one.
            action->setChecked(!action->isChecked());
            (this->*handler)();
        });
        return action;
    };
    markunc = item("markunc", QStringLiteral("Mark UnCleared Payments as Paid"), &paypalpaymentsform::markunc_Click);
    applyppfee = item("applyppfee", QStringLiteral("Apply PayPal Fees to Misc Fees field"), &paypalpaymentsform::applyppfee_Click);
    nofilter = item("nofilter", QStringLiteral("Do Not Filter Buyer's Address"), &paypalpaymentsform::nofilter_Click);
    applydiscount =
        item("applydiscount", QStringLiteral("Apply Discounts to Shipping Charge"), &paypalpaymentsform::applydiscount_Click);
}

void paypalpaymentsform::Form_Load()
{
    const Settings& s = settings();
    // The list of an earlier run is dropped here, so that processcommand's question whether that
    // window is loaded concerns only a run started from this one.
    unloadpppbadform();
    Option1->setChecked(s.pppperiod == 0);
    Option2->setChecked(s.pppperiod == 1);
    Option3->setChecked(s.pppperiod == 2);
    Inet1->setAccessType(s.inetaccesstype);
    Inet1->setRequestTimeout(requesttimeoutseconds(s.inettimeout));
    // enableprocess must follow both initializedetailsgrid and initializetoolbar: it looks up the
    // Process button and decides by the rows loaded from the saved payments.
    initializelinkgrid();
    initializedetailsgrid();
    initializecombinegrid();
    initializetoolbar();
    enableprocess();
    markunc->setChecked(s.pppmarkuncleared == 1);
    applyppfee->setChecked(s.pppapplyfees == 1);
    nofilter->setChecked(s.pppnofilter == 1);
    applydiscount->setChecked(s.pppapplydiscount == 1);
    Check1->setChecked(s.pppremember == 1);
    // The panel already has text when initializedetailsgrid reported a payments file kept aside.
    // The trademark line must not wipe out that notice.
    if (m_panel1->text().isEmpty())
        setstatustext(ppf::kTrademark);
}

void paypalpaymentsform::initializelinkgrid()
{
    setuplistgrid(m_links);
}

void paypalpaymentsform::initializecombinegrid()
{
    setuplistgrid(m_combines);
}

void paypalpaymentsform::initializedetailsgrid()
{
    // The table is set up before the file is loaded into it. Only a file that was kept aside is
    // reported; other results of the load leave the status line alone.
    setupdetailsgrid(m_details);
    QString keptAs;
    if (loaddetailsfile(m_details, &keptAs) == DetailsFileRead::KeptAside)
        setstatustext(QStringLiteral("The saved payments could not be read; the file was kept as %1").arg(keptAs));
    // "Item#" and "Date" keep their widths in twips and are drawn wide enough for an eBay item number
    // and a date in the face shown.
    QHash<QString, double> scales;
    const QFontMetrics shown(detailsgrid->font());
    for (const auto& [key, sample] : {std::pair{detailcol::ItemNumber, QStringLiteral("000000000000")},
                                      std::pair{detailcol::Date, QStringLiteral("Sep-30-0000")}}) {
        const int col = m_details.colIndexOf(key);
        const int pixels = detailsgrid->columnPixels(col, m_details.ColWidth(col));
        // The width needed is the sample, one average character and 6 pixels. A sample of 84
        // pixels with an average character of 7 needs 97, so a column drawn at 80 gets the scale
        // 97 / 80, about 1.21. A column already wide enough gets none, nor does one of no width,
        // which would otherwise divide by zero.
        const int needed = shown.horizontalAdvance(sample) + shown.averageCharWidth() + 6;
        if (pixels > 0 && needed > pixels)
            scales.insert(m_details.ColKey(col), double(needed) / pixels);
    }
    detailsgrid->setColumnScales(scales);
    detailsgrid->applyColumnLayout();
}

void paypalpaymentsform::initializetoolbar()
{
    // The toolbar and the list of its buttons are emptied together, so that button() cannot find
    // an action the toolbar no longer shows.
    Toolbar1->clear();
    m_buttons.clear();
    m_buttons = addtoolbarbuttons(*Toolbar1, ppf::kButtons, [this](const QString& key) { Toolbar1_ButtonClick(key); });
}

void paypalpaymentsform::enableprocess()
{
    QAction* process = button(QStringLiteral("Process"));
    // Rows() counts the heading, so 1 is a table without payments and 2 holds one. This has to be
    // called again whenever the rows or m_downloading change.
    process->setEnabled(!m_downloading && m_details.Rows() > 1);
    process->setToolTip(QStringLiteral("Process Payments"));
}

void paypalpaymentsform::Toolbar1_ButtonClick(const QString& key)
{
    // A click that arrives through the download's yields starts nothing of its own.
    if (m_downloading)
        return;
    if (key == QLatin1String("Download"))
        downloadcommand();
    else if (key == QLatin1String("Process"))
        processcommand();
    else if (key == QLatin1String("Help"))
        shellx(vendorsite() + QStringLiteral("/Help/paypal.htm"), QStringLiteral("open"));
    else if (key == QLatin1String("Close"))
        reject();
}

void paypalpaymentsform::downloadcommand()
{
    if (dialogs().message(QStringLiteral("Download Payments from PayPal?"), QStringLiteral("Confirm Download Payments"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // Set before the table is emptied and the first page is asked for, because clicks are still
    // handled during the download. Toolbar1_ButtonClick, enableprocess and done all go by it.
    m_downloading = true;
    for (const char* key : {"Download", "Close", "Process"})
        button(QLatin1String(key))->setEnabled(false);
    // One row is left, the heading; the payments shown before are dropped even if the download
    // then brings none.
    m_details.setRows(1);
    DownloadResult result;
    {
        // The block ends the busy state and the download object before any box below opens. The
        // download works on this window's tables and calls back into it, which is why done refuses
        // to close meanwhile.
        BusyScope busy;
        PaymentDownload download(m_details, m_links, *Inet1, m_lastpayment,
                                 [this](const QString& text) { setstatustext(text); });
        result = download.downloadpaymentlinks(settings().pppperiod);
    }
    // This must come before enableprocess, which would otherwise keep Process disabled whatever
    // the table holds.
    m_downloading = false;
    // The newest payment first in view, whatever the rows passed while they came in.
    detailsgrid->scrollToTop();
    button(QStringLiteral("Download"))->setEnabled(true);
    button(QStringLiteral("Close"))->setEnabled(true);
    enableprocess();
    // Only a failed sign-in and an incomplete download get a box. After any other ending the table
    // itself is the answer.
    if (result.ending == DownloadResult::Ending::SignInFailed) {
        const PayPalSignInMessage message = signinmessage(result.signin);
        dialogs().message(message.text, message.title, MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
    if (result.ending == DownloadResult::Ending::Incomplete) {
        const QString text = QStringLiteral("Not everything could be read from PayPal:\r\n") + ppf::unreadlines(result.unread)
                             + QStringLiteral("\r\n\r\nThe payments read are in the table. The next download reads "
                                              "every payment since the last complete download again.");
        // One box tells both things: the reason that stopped the reading keeps its own title and
        // comes first, and the unread pages follow in the same text.
        if (result.told) {
            // Signing in again was stopped part way: why, and then what could not be read, in its box.
            Failure failure = *result.told;
            failure.text += QStringLiteral("\r\n\r\n") + text;
            showFailure(failure);
        } else {
            dialogs().message(text, QStringLiteral("Download Incomplete"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        }
    }
}

void paypalpaymentsform::processcommand()
{
    // Kept for Form_Unload, which saves the settings later and must know whether the seller has
    // already heard of a refused save.
    m_saveRefused = runprocessor(*this);
    // Whether the window is loaded is asked first, so getpppbadform is called only when there is
    // one. Its grid has a heading too: fewer than 2 rows means no unplaced payment to show, and
    // this window simply closes.
    if (!pppbadformloaded() || getpppbadform().grid().Rows() < 2) {
        accept();
        return;
    }
    pppbadform& unprocessed = getpppbadform();
    unprocessed.sortnewestfirst();
    writepppnote();
    // The other window is placed while this one is still on the screen, and is shown only after
    // this one is hidden. accept comes last because it runs done, which empties this window's
    // tables.
    placeover(unprocessed, *this);
    hide();
    unprocessed.show();
    accept();
}

// The stored 1 or 0 is read back from the mark after it was turned, so menu and setting cannot
// differ. The member pointer lets the four menu handlers share this one way of doing it.
void paypalpaymentsform::setitemsetting(QAction* item, std::int16_t Settings::*setting)
{
    item->setChecked(!item->isChecked());
    setSetting(setting, static_cast<std::int16_t>(item->isChecked() ? 1 : 0));
}

void paypalpaymentsform::markunc_Click()
{
    setitemsetting(markunc, &Settings::pppmarkuncleared);
}

void paypalpaymentsform::applyppfee_Click()
{
    setitemsetting(applyppfee, &Settings::pppapplyfees);
}

void paypalpaymentsform::nofilter_Click()
{
    setitemsetting(nofilter, &Settings::pppnofilter);
}

void paypalpaymentsform::applydiscount_Click()
{
    setitemsetting(applydiscount, &Settings::pppapplydiscount);
}

// The periods are 0, 1 and 2 for the three buttons, the numbers Form_Load reads back. A download
// takes the value once as it starts, so a change made meanwhile counts for the next one.
void paypalpaymentsform::Option1_Click()
{
    setSetting(&Settings::pppperiod, static_cast<std::int16_t>(0));
}

void paypalpaymentsform::Option2_Click()
{
    setSetting(&Settings::pppperiod, static_cast<std::int16_t>(1));
}

void paypalpaymentsform::Option3_Click()
{
    setSetting(&Settings::pppperiod, static_cast<std::int16_t>(2));
}

void paypalpaymentsform::Check1_Click()
{
    setSetting(&Settings::pppremember, static_cast<std::int16_t>(Check1->isChecked() ? 1 : 0));
}

void paypalpaymentsform::detailsgrid_DblClick()
{
    const QModelIndex current = detailsgrid->currentIndex();
    // The view counts rows without the heading, the table with it: with one fixed row, view row 0
    // is table row 1. When no cell is current, row 0 is taken, which is the heading.
    const int row = current.isValid() ? current.row() + m_details.FixedRows() : 0;
    const QString name = referencefilename(m_details.text(row, detailcol::REF)) + QStringLiteral(".htm");
    QFile file(troubleshootingPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        setstatustext(QStringLiteral("No PayPal page of this payment is kept: the pages of a download are kept until the "
                                     "program closes."));
        return;
    }
    // The page came from PayPal: the seller's browser is given a copy without what could run in it.
    showreceivedpage(name, QString::fromUtf8(file.readAll()));
}

void paypalpaymentsform::detailsgrid_MouseDown(int button, int, int x, int y)
{
    // The mouse position comes in twips while the view finds its cells by pixels. Beyond the last
    // row or column the view answers -1, and the click is ignored.
    const int viewRow = detailsgrid->rowAt(twipsToPixels(Twips(y)));
    const int col = detailsgrid->columnAt(twipsToPixels(Twips(x)));
    if (viewRow < 0 || col < 0)
        return;
    const int row = viewRow + m_details.FixedRows();
    setstatustext(QStringLiteral("Right Click to Copy to Clipboard"));
    // Button 2 is the right one, the click the status line has just offered for copying. Any other
    // button only shows that hint.
    if (button == 2) {
        setClipboardText(QString());
        setClipboardText(m_details.TextMatrix(row, col));
        setstatustext(QStringLiteral("Copied to Clipboard"));
    }
}

void paypalpaymentsform::Inet1_StateChanged(int state)
{
    const int step = ppf::progressstep(state);
    if (step >= 0)
        windowstate().progress.setValue(step);
}

QString paypalpaymentsform::statustext() const
{
    return m_panel1->text();
}

void paypalpaymentsform::setstatustext(const QString& text)
{
    m_panel1->setText(text);
}

void paypalpaymentsform::Form_Unload()
{
    // Set first, so that a second call of done while the boxes below are open does not save and
    // unload again.
    m_unloaded = true;
    std::vector<Failure> told;
    const bool saved = saveconfig(told);
    // After a run whose box told of a save the disk refused, the settings file meets the same disk:
    // the seller has heard it. Its write is told last; a password the secret store refused is
    // another failure, told all the same.
    if (m_saveRefused && !saved && !told.empty())
        told.pop_back();
    showFailures(told);
    // A transfer still under way is given up before the tables are emptied.
    Inet1->Cancel();
    windowstate().progress.setValue(0);
    m_details.Clear();
    m_details.setRows(0);
    m_links.Clear();
    m_links.setRows(0);
    m_combines.Clear();
}

void paypalpaymentsform::done(int result)
{
    // The download runs inside its click: the window stays until it has ended.
    if (m_downloading)
        return;
    // accept, reject and the window's own close button all arrive here, so the unloading is done
    // in this one place, before the dialog ends.
    if (!m_unloaded)
        Form_Unload();
    QDialog::done(result);
}

void showpaypalpaymentsform()
{
    // The window lives for one showing only: each opening builds a new one, which reads the
    // settings and saved payments afresh, and exec returns once done has let it close.
    paypalpaymentsform form;
    dialogs().exec(form);
}

} // namespace bm
