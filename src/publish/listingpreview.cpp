#include "publish/listingpreview.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "listing/postform.h"
#include "listing/postertable.h"
#include "listing/postingdialogs.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/windowplace.h"
#include "publish/description.h"
#include "web/netform.h"
#include "web/pagesafety.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace bm {

namespace listingpreview_detail {

constexpr QChar q = u'"';
const QString kPreviewFile = QStringLiteral("preview.htm");

QPointer<listingpreviewform>& window()
{
    static QPointer<listingpreviewform> loaded;
    return loaded;
}

QString cell(const Grid& poster, int row)
{
    return row < poster.Rows() && poster.Cols() > kValueCol ? poster.TextMatrix(row, kValueCol) : QString();
}

// The main picture as the sell form's picture step sends it, as it goes into the page: Image 1 when
// the "PIC URL" row says so, else the row's own picture when it names a file; "" for none.
QString mainpicture(const Grid& poster)
{
    const QString picurl = cell(poster, postrow::PicUrl);
    if (picurl == QLatin1String("Use Image1 Pix"))
        return picturehtmlreference(poster, cell(poster, postrow::Image1));
    if (!picurl.isEmpty() && picurl.contains(QLatin1Char('.')))
        return picturehtmlreference(poster, picurl);
    return QString();
}

QString gallerypicture(const Grid& poster)
{
    const QString gallery = cell(poster, postrow::Gallery);
    return gallery.isEmpty() ? QString() : picturehtmlreference(poster, gallery);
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

} // namespace listingpreview_detail

namespace lpd = listingpreview_detail;

QString previewsafe(const QString& page)
{
    return defusehtml(page);
}

QString listingpreviewpage(const Grid& poster)
{
    QString page = QStringLiteral("<HTML><BODY><HR><BR>") + composedescription(poster, DescriptionFor::LocalPreview);
    const QString main = lpd::mainpicture(poster);
    if (!main.isEmpty())
        page += QStringLiteral("<P align=center><BR><img src=") + lpd::q + main + lpd::q + QStringLiteral("></P>");
    const QString gallery = lpd::gallerypicture(poster);
    if (!gallery.isEmpty())
        page += QStringLiteral("<P align=left>Gallery Pix<BR><img src=") + lpd::q + gallery + lpd::q
                + QStringLiteral(" width=96 height=72></P>");
    page += QStringLiteral("</BODY></HTML>\r\n");
    return page;
}

void previewlisting()
{
    PublicationHooks& h = hooks().publication;
    if (h.haspixestoupload())
        h.uploadpostpixes();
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
