#include "publish/ui/listingpreviewform.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "dialogs/failurebox.h"
#include "ftp/pictureupload.h"
#include "listing/ui/postform.h"
#include "listing/postertable.h"
#include "listing/ui/postingdialogs.h"
#include "platform/tablefile.h"
#include "platform/windowplace.h"
#include "web/netform.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace bm {

namespace listingpreviewform_detail {

const QString kPreviewFile = QStringLiteral("preview.htm");

QPointer<listingpreviewform>& window()
{
    static QPointer<listingpreviewform> loaded;
    return loaded;
}

// The page as a file: UTF-8 with its byte-order mark, the page having no charset of its own, so
// that the preview shows "£" and accents as the description holds them. Answers the path, "" when
// it could not be written.
QString writepreview(const QString& page)
{
    const QString path = troubleshootingPath(kPreviewFile);
    try {
        QDir().mkpath(QFileInfo(path).path());
        writeFileAtomically(path, QByteArrayLiteral("\xEF\xBB\xBF") + page.toUtf8());
    } catch (const std::exception&) {
        return QString();
    }
    return path;
}

} // namespace listingpreviewform_detail

namespace lpd = listingpreviewform_detail;

void previewlisting()
{
    if (haspixestoupload())
        showFailures(uploadpostpixes().all());
    const QString page = previewsafe(listingpreviewpage(postgrid()));
    const QString path = lpd::writepreview(page);
    loadlistingpreviewform().showpreview(path, page);
}

bool askpostpreview()
{
    if (QFileInfo::exists(casefile(g().apppath, QStringLiteral("Config/nopreviewoption.cfg"))))
        return true;
    const int choice = showpreviewselectform();
    if (choice == 1) {
        previewlisting();
        return false;
    }
    return choice != 0;
}

listingpreviewform::listingpreviewform(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void listingpreviewform::showpreview(const QString& path, const QString& html)
{
    if (path.isEmpty() || !WebBrowser1->showSavedPage(path)) {
        WebBrowser1->showHtml(html);
        StatusBar1->showMessage(QStringLiteral("Local Preview"));
    } else {
        StatusBar1->showMessage(QStringLiteral("Local Preview - ") + QDir::toNativeSeparators(path));
    }
    // Opened over the poster, where the seller looks; a window of its own would otherwise open
    // wherever the window system puts new windows. Once shown, it stays where the seller put it.
    if (!isVisible()) {
        if (const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
            QRect place(QPoint(), size());
            place.moveCenter(over->geometry().center());
            placewindow(*this, place);
        }
    }
    show();
    raise();
    activateWindow();
}

listingpreviewform& loadlistingpreviewform()
{
    QPointer<listingpreviewform>& loaded = lpd::window();
    // Over the poster, which is modal: a window of its own would take no clicks while it shows.
    if (!loaded)
        loaded = new listingpreviewform(postformloaded());
    return *loaded;
}

listingpreviewform* listingpreviewformloaded()
{
    return lpd::window().data();
}

} // namespace bm
