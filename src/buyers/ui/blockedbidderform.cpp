/*
 * Edits the seller's blocked-bidder list in a modal window and exchanges it with eBay. The
 * window's m_grid is the working copy that the view, the toolbar commands and both eBay runs
 * share. Toolbar keys arrive in Toolbar1_ButtonClick, which brackets a run with setrunning; while
 * m_running is set, further commands and closing are refused. The list is stored before a submit
 * asks its questions and again in done() as the window closes.
 */
#include "buyers/ui/blockedbidderform.h"

#include "buyers/blockedbidders.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/imagelist.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QPalette>
#include <QPixmap>
#include <QToolBar>

namespace bm {
namespace blockedbidderform_detail {

// Only a Yes answers true; whatever else the box returns stops the caller's run.
bool asked(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Question)
{
    return msgbox(text, MsgButtons::YesNo, title, icon) == MsgResult::Yes;
}

// Tells a finished run's failures and hands its ending on, so that download and submit report in
// the same way.
BlockedRun::Ending shown(const BlockedRun& run)
{
    showFailures(run.told);
    return run.ending;
}

} // namespace blockedbidderform_detail

namespace bbf = blockedbidderform_detail;

BlockedRun::Ending retrieveBlockedList(Grid& list, bool shown)
{
    if (!bbf::asked(QStringLiteral("Download your Blocked Bidder List from eBay ?"),
                    QStringLiteral("Confirm Retrieve Blocked List")))
        return BlockedRun::Cancelled;
    // The qualified name is the helper function above; the bare `shown` is this function's flag,
    // passed on to the download.
    return bbf::shown(downloadblockedbidders(list, shown));
}

// A refused list ends here as PageFailed, before anything is stored or asked. A failed save is
// told but does not stop the submit.
BlockedRun::Ending submitBlockedList(Grid& list)
{
    if (const std::optional<Failure> refused = blockedSendRefusal(list)) {
        showFailure(*refused);
        return BlockedRun::PageFailed;
    }
    // The list is kept before the questions: a No leaves it saved as the window shows it.
    if (const std::optional<Failure> unsaved = keepBlockedBidders(list))
        showFailure(*unsaved);
    // Both questions need a Yes. A No to the first skips the second, and either No returns before
    // sendblockedbidders is called.
    if (!bbf::asked(QStringLiteral("Send Blocked Bidder List to eBay ?"), QStringLiteral("Confirm Update Blocked Bidder List"))
        || !bbf::asked(QStringLiteral("Whatever is in your Blocked Bidder List in Brindlemark \r\nwill replace your list on "
                                      "eBay... Submit List?"),
                       QStringLiteral("Re-Confirm Submit Blocked Bidderlist"), MsgIcon::Exclamation))
        return BlockedRun::Cancelled;
    return bbf::shown(sendblockedbidders(list));
}

blockedbidderform::blockedbidderform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    blockedgrid->setGrid(&m_grid);
    blockedgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    blockedgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Typing on a cell starts an edit, which is how a reason is entered directly. DEL would reach
    // the view as a key press too, so the event filter installed below takes it first.
    blockedgrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    QPalette colours = blockedgrid->palette();
    colours.setColor(QPalette::Highlight, QColor(255, 200, 200));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    blockedgrid->setPalette(colours);
    blockedgrid->installEventFilter(this);
    initializetoolbar();
    StatusBar1->showMessage(QStringLiteral("To Remove From List Select Users and Press DEL"));
    // A list that could not be read is told, and the window still opens on what the grid holds.
    if (const std::optional<Failure> unread = initblockedgrid(m_grid))
        showFailure(*unread);
    m_grid.setEditable(true);
    blockedgrid->applyColumnLayout();
    blockedgrid->horizontalHeader()->setStretchLastSection(true);
}

blockedbidderform::~blockedbidderform() = default;

QString blockedbidderform::statustext() const
{
    return StatusBar1->currentMessage();
}

// Builds the toolbar from a table. A key serves as object name, as index into m_buttons and as the
// word Toolbar1_ButtonClick compares, so a changed key must change there too. Captions are free of
// this: the key "Refresh" shows as "Download".
void blockedbidderform::initializetoolbar()
{
    struct Button {
        const char* key;
        const char* caption;
        const char* image;
        const char* tip;
    };
    static const Button kButtons[] = {
        {"Submit", "Submit", "refresh", "Submit Current List to eBay"},
        {"Refresh", "Download", "download", "Download List from eBay"},
        {"Add", "Add User", "void", "Add User to Current List"},
        {"Help", "Help", "help", ""},
        {"Close", "Close", "exit", ""},
    };
    for (const Button& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        const QPixmap picture = pictureLists().ImageList3.picture(QString::fromLatin1(b.image));
        QAction* action = Toolbar1->addAction(picture, QString::fromLatin1(b.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(b.tip));
        // The key is captured by value because the click comes long after this loop's variable is
        // gone.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_buttons.insert(key, action);
    }
}

// Disabling the toolbar and the grid leaves the window itself enabled, so Escape and the close box
// still work during a run. That is why the flag is kept as well, for done() to check.
void blockedbidderform::setrunning(bool running)
{
    m_running = running;
    Toolbar1->setEnabled(!running);
    blockedgrid->setEnabled(!running);
}

void blockedbidderform::Toolbar1_ButtonClick(const QString& key)
{
    if (m_running)
        return;
    // The run functions have shown their failures by the time they return, so their endings are
    // not used here. The commands stay locked until then.
    if (key == QLatin1String("Submit") || key == QLatin1String("Refresh")) {
        setrunning(true);
        if (key == QLatin1String("Submit"))
            submitBlockedList(m_grid);
        else
            retrieveBlockedList(m_grid, isVisible());
        setrunning(false);
    } else if (key == QLatin1String("Close")) {
        // reject() leads to done(), so Close stores the list like the other ways out.
        reject();
    } else if (key == QLatin1String("Help")) {
        shellx(vendorsite() + QStringLiteral("/Help/blockedbidder.htm"), QStringLiteral("open"));
    } else if (key == QLatin1String("Add")) {
        manualadd();
    }
}

void blockedbidderform::manualadd()
{
    // The clipboard text is the proposed answer; showblockedbidders may have put the selected
    // records' user IDs there just before the window opened.
    const QString answer = inputdialog(false, QStringLiteral("Enter UserID of user(s) to block"),
                                       QStringLiteral("Add to Blocked Bidder List"), clipboardText());
    if (answer.isEmpty() || addtypedusers(m_grid, answer) == 0)
        return;
    // The reason of the last one added, to be typed at once.
    m_grid.setRow(m_grid.Rows() - 1);
    m_grid.setCol(2);
    // The view's model does not count the fixed rows, the grid does: with 5 rows of which 1 is
    // fixed, the last grid row is 4 and its model row is 5 - 1 - 1 = 3.
    blockedgrid->setCurrentIndex(blockedgrid->model()->index(m_grid.Rows() - 1 - m_grid.FixedRows(), 2));
    blockedgrid->setFocus();
}

void blockedbidderform::removefromblockedlist()
{
    if (m_grid.Rows() < 2 || m_grid.SelectedRows() == 0)
        return;
    if (msgbox(QStringLiteral("Remove Selected Users from Blocked Bidder List ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Remove Blocked Bidders"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    removeselectedusers(m_grid);
}

// Answering true swallows DEL, so the view never takes it as the start of a cell edit. Everything
// else goes on to the base class.
bool blockedbidderform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == blockedgrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // A cell being edited has the keys itself: this is a DEL on the list.
        removefromblockedlist();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Close, Escape and the close box all pass through here, which makes it the one place that stores
// the list on leaving.
void blockedbidderform::done(int result)
{
    // A conversation with eBay waits inside this window: it ends first.
    if (m_running)
        return;
    // A failed save is told but does not hold the window open.
    if (const std::optional<Failure> unsaved = keepBlockedBidders(m_grid))
        showFailure(*unsaved);
    QDialog::done(result);
}

// The clipboard is filled before the window is built, so that Add User can offer the IDs at once.
void showblockedbidders()
{
    Grid& records = fromgrid();
    QStringList ids;
    // Without a user ID column the list of IDs stays empty and the window opens all the same.
    if (records.Cols() > 0 && records.ColIndex(col::UserID) >= 0) {
        for (int row : records.selectedRowsTopDown()) {
            if (row >= 1)
                ids << records.text(row, col::UserID);
        }
    }
    // No text back means the clipboard is left as it was.
    if (const std::optional<QString> text = blockedclipboardtext(ids, clipboardText()))
        setClipboardText(*text);
    blockedbidderform form;
    dialogs().exec(form);
}

} // namespace bm
