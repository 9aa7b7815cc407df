#include "publish/description.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "listing/postertable.h"
#include "platform/escapes.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/textdecoding.h"
#include "web/ebayvars.h"
#include "web/pagesafety.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <utility>

namespace bm {

namespace description_detail {

constexpr int kImageHostRow = postrow::ImageHostUrl;
constexpr int kPolicyRow = 67;
constexpr int kInventoryCategoryRow = 77;
constexpr QChar q = u'"';

QString cell(const Grid& poster, int row)
{
    return row < poster.Rows() && poster.Cols() > kValueCol ? poster.TextMatrix(row, kValueCol) : QString();
}

// Money in a description: the number at the start of the cell, ".00" for none.
QString descriptionmoney(const Grid& poster, int row)
{
    return formatmoney(Cents::ofCell(cell(poster, row)));
}

// The tags every template may carry and that need no pictures or description, in the order they
// are replaced (processdescription replaces these alone). Plain text, escaped for an attribute of
// either quote, where a template may put it: <VENDOR>, <CAT#>,
// <CATALOGUE>, <INV_CATEGORY>, <TITLELINE>, <SUBTITLE> (and in builddescription <PIXNAME1> to
// <PIXNAME4>). As written: <MISC1> to <MISC5> (the table editor's tables), like <DESCRIPTION>, and
// the policy, which sellers have always been free to mark up (a line break, a bold word) and which
// earlier listings carry that way. The money tags are numbers the program writes.
std::vector<std::pair<QString, QString>> fieldtags(const Grid& poster)
{
    return {
        {QStringLiteral("<SHIPPING>"), descriptionmoney(poster, postrow::ShippingFirst)},
        {QStringLiteral("<SHIPPING2>"), descriptionmoney(poster, postrow::ShippingAdditional)},
        {QStringLiteral("<INSURANCE>"), descriptionmoney(poster, postrow::InsurancePerItem)},
        {QStringLiteral("<MISC1>"), cell(poster, postrow::Misc1)},
        {QStringLiteral("<MISC2>"), cell(poster, postrow::Misc1 + 1)},
        {QStringLiteral("<MISC3>"), cell(poster, postrow::Misc1 + 2)},
        {QStringLiteral("<MISC4>"), cell(poster, postrow::Misc1 + 3)},
        {QStringLiteral("<MISC5>"), cell(poster, postrow::Misc5)},
        {QStringLiteral("<VENDOR>"), htmlAttribute(cell(poster, postrow::Vendor))},
        {QStringLiteral("<CAT#>"), htmlAttribute(cell(poster, postrow::Catalogue))},
        {QStringLiteral("<CATALOGUE>"), htmlAttribute(cell(poster, postrow::Catalogue))},
        {QStringLiteral("<INV_CATEGORY>"), htmlAttribute(cell(poster, kInventoryCategoryRow))},
        {QStringLiteral("<TITLELINE>"), htmlAttribute(cell(poster, postrow::Title))},
        {QStringLiteral("<SUBTITLE>"), htmlAttribute(cell(poster, postrow::SubTitle))},
    };
}

// The picture element of a template: it closes the anchor that the template opens around it
// (whose address is usually the picture's reference tag).
QString pictureelement(const Grid& poster, int row)
{
    const QString value = cell(poster, row);
    if (value.isEmpty())
        return QString();
    return QStringLiteral("<img src=") + q + picturehtmlreference(poster, value) + q + QStringLiteral("></a>");
}

QString pictureparagraph(const Grid& poster, int row)
{
    return QStringLiteral("<p align=") + q + QStringLiteral("center") + q + QStringLiteral("><img src=") + q
           + picturehtmlreference(poster, cell(poster, row)) + q + QStringLiteral(" border=") + q + QStringLiteral("4")
           + q + QStringLiteral("></p>");
}

QString policyparagraph(const Grid& poster)
{
    return QStringLiteral("<p align=") + q + QStringLiteral("left") + q + QStringLiteral("><font color=") + q
           + QStringLiteral("#FF0000") + q + QStringLiteral("><strong>") + cell(poster, kPolicyRow)
           + QStringLiteral("</strong></font></p>");
}

// Templates written by hand or saved by older HTML editors carry their tags escaped; these forms
// are read as the characters they stand for, in this order. Upper-case "%3C"/"%3E" stay: a link's
// address may hold them for its own reasons.
QString decodetemplate(QString text)
{
    static const std::array<std::pair<QString, QString>, 8> forms = {{
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&pound;"), QStringLiteral("\u00a3")},
        {QStringLiteral("%40"), QStringLiteral("@")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("%3c"), QStringLiteral("<")},
        {QStringLiteral("%3e"), QStringLiteral(">")},
    }};
    for (const auto& [form, character] : forms)
        text.replace(form, character);
    return text;
}

// The part of the template a description can hold: from its body tag to its closing body tag,
// both kept, letter case ignored; what has neither stays whole.
QString templatebody(QString text)
{
    const qsizetype open = text.indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
    if (open >= 0)
        text.remove(0, open);
    const QString close = QStringLiteral("</BODY>");
    const qsizetype end = text.indexOf(close, 0, Qt::CaseInsensitive);
    if (end >= 0)
        text.truncate(end + close.size());
    return text;
}

// The seller's template file: their own HTML, saved by whatever editor they use. Older editors
// wrote the Windows code page; a file that is UTF-8 is read as UTF-8 (decodeUtf8OrWindows1252), so
// both show their "£" and accents. Empty optional when it cannot be read.
std::optional<QString> readtemplate(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A listing from elsewhere may name any file, and what is read here goes out to eBay: only an
    // HTML file, as the template chooser offers, is a template.
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
        return std::nullopt;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // An editor's "Unicode" is UTF-16 with its byte-order mark: read as 8-bit text it is every
    // character with a NUL beside it, and not one tag would be found.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return QString(utf16.decode(QByteArrayView(bytes).sliced(2)));
    }
    return decodeUtf8OrWindows1252(bytes);
}

QString replacetags(QString text, const std::vector<std::pair<QString, QString>>& tags)
{
    for (const auto& [tag, value] : tags)
        text.replace(tag, value);
    return text;
}

} // namespace description_detail

namespace dd = description_detail;

QString picturereference(const Grid& poster, const QString& value)
{
    // A value with a "/" is an address the seller wrote, never a file the host was sent.
    if (value.contains(QLatin1Char('/')))
        return value;
    return pictureaddress(dd::cell(poster, dd::kImageHostRow), value);
}

QString picturehtmlreference(const Grid& poster, const QString& value)
{
    return htmlAttribute(picturereference(poster, value));
}

QString builddescription(const Grid& poster, const QString& description)
{
    const std::optional<QString> file = dd::readtemplate(dd::cell(poster, postrow::TemplateFile));
    if (!file)
        return QString();
    std::vector<std::pair<QString, QString>> tags = {{QStringLiteral("<DESCRIPTION>"), description}};
    for (int n = 1; n <= 4; ++n) {
        const int row = postrow::Image1 + n - 1;
        const QString number = QString::number(n);
        if (n == 1) {
            tags.push_back({QStringLiteral("<PIX1>"), dd::pictureelement(poster, row)});
            tags.push_back({QStringLiteral("</PIX1>"), picturehtmlreference(poster, dd::cell(poster, row))});
            for (int name = 1; name <= 4; ++name)
                tags.push_back({QStringLiteral("<PIXNAME%1>").arg(name),
                                htmlAttribute(dd::cell(poster, postrow::Image1 + name - 1))});
            continue;
        }
        tags.push_back({QStringLiteral("<PIX") + number + QLatin1Char('>'), dd::pictureelement(poster, row)});
        tags.push_back({QStringLiteral("</PIX") + number + QLatin1Char('>'),
                        picturehtmlreference(poster, dd::cell(poster, row))});
    }
    for (auto& tag : dd::fieldtags(poster))
        tags.push_back(std::move(tag));
    tags.push_back({QStringLiteral("<POLICY>"), dd::cell(poster, dd::kPolicyRow)});
    return dd::replacetags(dd::templatebody(dd::decodetemplate(*file)), tags);
}

QString promotetext(DescriptionFor use)
{
    QString promote;
    try {
        // A lookup may download the table, and without one end the program: the preview must not.
        promote = use == DescriptionFor::LocalPreview ? keptebayvar(QStringLiteral("promote"), 1)
                                                      : getebayvar(QStringLiteral("promote"), 1);
    } catch (const EbayVarsStop&) {
        return QString(); // the lookup told the seller; the description goes without it
    }
    // The text comes with the downloaded table, not from the seller: nothing in it may run in the
    // seller's listing or preview, and it may not swamp the description.
    QString safe = defusehtml(promote);
    if (safe.size() <= kPromoteLimit)
        return safe;
    safe.truncate(kPromoteLimit);
    // A tag cut in two would swallow whatever eBay puts after the description.
    const qsizetype open = safe.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && safe.indexOf(QLatin1Char('>'), open) < 0)
        safe.truncate(open);
    return safe;
}

QString composedescription(const Grid& poster, DescriptionFor use)
{
    QString text = dd::cell(poster, postrow::Description);
    const QString expanded = builddescription(poster, text);
    if (!expanded.isEmpty()) {
        text = expanded;
    } else {
        const QString picurl = dd::cell(poster, postrow::PicUrl);
        if (!dd::cell(poster, postrow::Image1).isEmpty() && !picurl.contains(QLatin1Char('/'))
            && !picurl.contains(QLatin1String("Use Image1 Pix")))
            text += dd::pictureparagraph(poster, postrow::Image1);
        for (int row = postrow::Image1 + 1; row <= postrow::Image4; ++row) {
            if (!dd::cell(poster, row).isEmpty())
                text += dd::pictureparagraph(poster, row);
        }
        text += dd::policyparagraph(poster);
    }
    if (settings().promotead)
        text += promotetext(use);
    return text;
}

QString processdescription(const Grid& poster, QString& text)
{
    if (!QFileInfo::exists(casefile(g().apppath, QStringLiteral("Post/Config/processdesc.cfg"))))
        return text;
    text = dd::replacetags(text, dd::fieldtags(poster));
    return text;
}

} // namespace bm
