#include "publish/listingpreview.h"

#include "listing/postertable.h"
#include "platform/grid.h"
#include "publish/description.h"
#include "web/pagesafety.h"

namespace bm {

namespace listingpreview_detail {

constexpr QChar q = u'"';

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

} // namespace bm
