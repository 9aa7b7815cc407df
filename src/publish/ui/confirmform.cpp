/*
 * Asks the seller for the last yes or no before a prepared listing is posted, showing a saved page
 * in a modal window. showconfirmwindow builds the window, fills the toolbar, loads the page and
 * runs the dialog. Toolbar clicks all go through Toolbar1_ButtonClick, and the decision travels
 * back in the shared postingg().postconfirmed rather than in the dialog's result code. The Preview
 * button depends on postingg().postpreviewurl, which step 6 of the sell form fills beforehand. The
 * window's place is read on construction and written whenever the dialog ends.
 */
#include "publish/ui/confirmform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "listing/posterprefs.h"
#include "listing/ui/windowplace.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "publish/posting.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagesafety.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QUrl>

namespace bm {

namespace confirmform_detail {

const QString kReviewText =
    QStringLiteral("Review Auction and Click Post Auction to Post it or Click Cancel to Abort Post");
constexpr qint64 kMaxPlaceBytes = 4096;
constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024;

} // namespace confirmform_detail

namespace cfd = confirmform_detail;

QString confirmplacefile()
{
    return g().apppath + QStringLiteral("/Post/Config/confirm.cfg");
}

// setupUi has to come first, because it creates the status bar and browser used here. The label is
// a child of StatusBar1, which deletes it.
postconfirmform::postconfirmform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    StatusBar1->addWidget(m_panel1, 1);
    WebBrowser->setSilent(true);
    Form_Load();
}

void postconfirmform::Form_Load()
{
    try {
        const QStringList lines =
            QString::fromUtf8(readFileStart(confirmplacefile(), cfd::kMaxPlaceBytes)).split(QLatin1Char('\n'));
        // Form_Unload writes top, left, width and height in that order, one per line. Its final
        // line break makes a complete file split into five entries, the last empty; fewer than
        // four means a cut-off file, and the default place stays.
        if (lines.size() < 4)
            return;
        WindowPlace place;
        place.top = windowmeasure(lines[0].trimmed());
        place.left = windowmeasure(lines[1].trimmed());
        place.width = windowmeasure(lines[2].trimmed());
        place.height = windowmeasure(lines[3].trimmed());
        applywindowplace(*this, place);
    } catch (const std::exception&) {
        // No file yet, or one that cannot be read: the window keeps its default place.
    }
}

// A minimized, maximized or full-screen window is not saved, so the file keeps the last normal
// place.
void postconfirmform::Form_Unload()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const WindowGeometry place = windowplaceof(*this);
    const QString text = QStringLiteral("%1\r\n%2\r\n%3\r\n%4\r\n")
                             .arg(place.top.count())
                             .arg(place.left.count())
                             .arg(place.width.count())
                             .arg(place.height.count());
    try {
        writeFileAtomically(confirmplacefile(), text.toUtf8());
    } catch (const std::exception&) {
        // The place is a convenience: a file that cannot be written leaves the last one.
    }
}

void postconfirmform::initialize()
{
    try {
        Toolbar1->clear();
        const struct {
            const char* key;
            const char* caption;
            QStyle::StandardPixmap picture;
            const char* tip;
        } buttons[] = {
            {"Post", "Post Auction", QStyle::SP_DialogApplyButton, "Post this Auction Now"},
            {"Preview", "Preview Page", QStyle::SP_FileDialogContentsView, "See what the auction page will look like"},
            {"Cancel", "Cancel", QStyle::SP_DialogCancelButton, "Do Not Post this Auction"},
        };
        for (const auto& button : buttons) {
            QAction* action = Toolbar1->addAction(style()->standardIcon(button.picture), QLatin1String(button.caption));
            // The key doubles as the object name, by which showEvent finds the Preview action.
            action->setObjectName(QLatin1String(button.key));
            action->setToolTip(QLatin1String(button.tip));
            // Captured by value below, since the button table is gone once this method returns.
            const QString key = QLatin1String(button.key);
            connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        }
    } catch (const std::exception& error) {
        dialogs().message(QStringLiteral("Error #5 | ") + QString::fromStdString(error.what()),
                          QStringLiteral("Error Initializing Post Confirm Window"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
}

void postconfirmform::showpreview(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readFileStart(path, cfd::kMaxPageBytes);
    } catch (const TableFileError&) {
        // An unreadable file shows as an empty page; the seller can still post or cancel.
        bytes.clear();
    }
    m_shown = defusehtml(QString::fromUtf8(bytes));
    // The trailing slash makes relative links resolve inside the page's folder: for /a/b/page.htm
    // the base is /a/b/, while /a/b would resolve them against /a/.
    WebBrowser->showHtml(m_shown, QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
}

QString postconfirmform::panel1() const
{
    return m_panel1->text();
}

void postconfirmform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_panel1->setText(cfd::kReviewText);
    if (QAction* preview = Toolbar1->findChild<QAction*>(QStringLiteral("Preview")))
        preview->setEnabled(!postingg().postpreviewurl.isEmpty());
}

void postconfirmform::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Post")) {
        // Answering No leaves the window open with nothing decided.
        if (dialogs().message(QStringLiteral("Post Item to eBay?"), QStringLiteral("Confirm Post"), MsgButtons::YesNo,
                              MsgIcon::Question)
            == MsgResult::Yes) {
            postingg().postconfirmed = true;
            accept();
        }
    } else if (key == QLatin1String("Cancel")) {
        reject();
    } else if (key == QLatin1String("Preview")) {
        previewpage();
    }
}

void postconfirmform::previewpage()
{
    // The toolbar stays off during the download, so no second click can start another; both the
    // normal and the failing path must turn it on again.
    Toolbar1->setEnabled(false);
    m_panel1->setText(QStringLiteral("Downloading Preview Page..."));
    try {
        QString page = inetGetText(*getnetform().Inet1, postingg().postpreviewurl);
        const QString trim = getebayvar(QStringLiteral("post_preview_trim"), 1);
        // indexOf finds an empty string at position 0, so an empty marker is treated as not found
        // and the page stays whole. Otherwise everything up to and including the marker is
        // replaced by a fresh page opening.
        const qsizetype at = trim.isEmpty() ? -1 : page.indexOf(trim);
        if (at >= 0)
            page = QStringLiteral("<HTML><BODY>") + page.mid(at + trim.size());
        m_panel1->setText(cfd::kReviewText);
        TroubleshootingDump(QStringLiteral("previewpage.htm"), page);
        Toolbar1->setEnabled(true);
        // The seller's browser gets a defused copy: the page came from the web.
        showreceivedpage(QStringLiteral("previewpage.htm"), page);
    } catch (const std::exception&) {
        m_panel1->setText(cfd::kReviewText);
        Toolbar1->setEnabled(true);
    }
}

// Escape and the window's close button also arrive here through QDialog, so leaving by any of
// these ways clears an earlier confirmation.
void postconfirmform::reject()
{
    postingg().postconfirmed = false;
    QDialog::reject();
}

// Both accept and reject end in done, which makes this the one spot where the place is saved.
void postconfirmform::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

bool showconfirmwindow(const QString& path)
{
    postconfirmform window;
    window.initialize();
    window.showpreview(path);
    dialogs().exec(window);
    return postingg().postconfirmed;
}

} // namespace bm
