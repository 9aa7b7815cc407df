/*
 * Shows a saved page in a modal window, with a fixed notice in the status bar. The page is read
 * from disk up to a size limit, defused, kept in m_shown and only then given to the browser, so
 * shownhtml returns the same text the browser received.
 */
#include "publish/ui/showerrorform.h"

#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "web/netform.h"
#include "web/pagesafety.h"

#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace bm {

namespace showerrorform_detail {

// Pages of eBay and of the steps stay far below this; a dump larger than that is not shown whole.
constexpr qint64 kMaxShownBytes = 16 * 1024 * 1024;

} // namespace showerrorform_detail

showerrorform::showerrorform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_panel1 = new QLabel(QStringLiteral("Post Error Display -  Do Not Correct Here -  Go Back to Post Window to Correct"),
                          StatusBar1);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    StatusBar1->addWidget(m_panel1, 1);
    WebBrowser1->setSilent(true);
}

void showerrorform::showpage(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readFileStart(path, showerrorform_detail::kMaxShownBytes);
    } catch (const TableFileError&) {
        // A read that throws TableFileError leaves no bytes, so the window still opens, with an
        // empty page.
        bytes.clear();
    }
    m_shown = defusehtml(QString::fromUtf8(bytes));
    // The base address needs its closing slash: relative to "/a/b/" the name x.gif resolves to
    // /a/b/x.gif, but relative to "/a/b" to /a/x.gif.
    WebBrowser1->showHtml(m_shown, QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
}

QString showerrorform::panel1() const
{
    return m_panel1->text();
}

void showtroublepage(const QString& file)
{
    showerrorform window;
    window.showpage(troubleshootingPath(file));
    dialogs().exec(window);
}

} // namespace bm
