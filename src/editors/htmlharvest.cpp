#include "editors/htmlharvest.h"

#include "core/helpers.h"
#include "ftp/ftpsettings.h"
#include "ftp/pictureupload.h"
#include "listing/postertable.h"
#include "platform/tablefile.h"
#include "web/pagetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cctype>
#include <stdexcept>

namespace bm {

namespace htmlharvest_detail {

// The part after the last "/" or "\": a page written on another computer may use either.
QString lastpart(const QString& ref)
{
    const qsizetype cut = std::max(ref.lastIndexOf(QLatin1Char('/')), ref.lastIndexOf(QLatin1Char('\\')));
    return ref.mid(cut + 1);
}

// What a reference of the page names: its HTML references decoded, then its address escapes, each
// once ("50%2541.jpg" names "50%41.jpg"). A "%" without two hex digits after it is the name's own,
// as a page written by hand has it ("100% cotton.jpg").
QString referencetext(const QString& ref)
{
    const QByteArray bytes = trimBlanks(htmlreferencesdecoded(ref)).toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(bytes[i + 2]))) {
            out += static_cast<char>(QByteArray(bytes.constData() + i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// The file a reference names on this computer: a file address as its path (a drive letter kept), a
// relative one below the page's folder; "\" read as "/".
QString localpathof(const QString& ref, const QString& folder)
{
    QString path = referencetext(ref);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileScheme = QStringLiteral("file:///");
    if (path.startsWith(fileScheme, Qt::CaseInsensitive)) {
        path = path.mid(fileScheme.size() - 1);
        if (path.size() >= 3 && path.at(2) == QLatin1Char(':'))
            path = path.mid(1); // "/C:/pictures/a.jpg"
    }
    if (QDir::isRelativePath(path))
        path = folder + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

// The upload name of a reference: its last part made safe for a file name on the picture host and
// in \Post\Upload, so that no name leaves that folder.
QString uploadnameof(const QString& ref)
{
    const QString name = referencetext(lastpart(ref));
    return safefilename(name);
}

// The collected pictures and the page text as rewritten so far.
class Collector
{
public:
    Collector(QString text, QString imagehost, const std::function<QString(const QString&)>& rename)
        : m_text(std::move(text))
        , m_imagehost(std::move(imagehost))
        , m_rename(rename)
    {
    }

    // Each reference that starts after `marker` (found with `cs`) and runs to the next double
    // quote, from the start of the text: `take` answers the upload name of a reference to collect,
    // or "" to pass it over. A collected reference is rewritten in place, and the scan goes on after
    // it. A reference whose closing quote is missing ends the pass.
    void pass(const QString& marker, Qt::CaseSensitivity cs, bool keepMarker, bool once,
              const std::function<QString(const QString& ref)>& localpath)
    {
        qsizetype pos = 0;
        while (true) {
            const qsizetype at = m_text.indexOf(marker, pos, cs);
            if (at < 0)
                return;
            const qsizetype start = keepMarker ? at : at + marker.size();
            const qsizetype end = m_text.indexOf(QLatin1Char('"'), start + (keepMarker ? marker.size() : 0));
            if (end < 0)
                return;
            const QString ref = m_text.mid(start, end - start);
            pos = end;
            const QString name = uploadnameof(ref);
            // A reference rewritten by an earlier pass names the picture host, not a file here.
            if (!ref.isEmpty() && !m_rewritten.contains(start) && ispixfile(name)) {
                const QString local = localpath(ref);
                if (!local.isEmpty()) {
                    const QString upload = unique(renamed(name), local);
                    if (m_pictures.size() >= kMaxHarvestedPictures)
                        throw std::runtime_error("The page refers to more than 50 pictures");
                    m_pictures.append({local, upload});
                    const QString address = pictureaddress(m_imagehost, upload);
                    m_text.replace(start, end - start, address);
                    const qsizetype shift = address.size() - (end - start);
                    for (qsizetype& rewritten : m_rewritten)
                        rewritten += rewritten > start ? shift : 0;
                    m_rewritten.append(start);
                    pos = start + address.size();
                }
            }
            if (once)
                return;
        }
    }

    Harvest result() const { return {m_text, m_pictures}; }

private:
    QString renamed(const QString& name) const
    {
        if (!m_rename)
            return name;
        const QString generated = safefilename(m_rename(name));
        return generated.isEmpty() ? name : generated;
    }

    // Two files of one name (photo.jpg of two folders, or Photo.jpg and photo.jpg, which a picture
    // host may take for one) would overwrite each other on the host and in the upload folder: the
    // later one is numbered. The same file met twice keeps its one name.
    QString unique(const QString& name, const QString& local)
    {
        QString candidate = name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        for (int n = 2;; ++n) {
            const auto known = m_names.constFind(candidate.toLower());
            if (known == m_names.constEnd()) {
                m_names.insert(candidate.toLower(), local);
                return candidate;
            }
            if (known.value() == local)
                return candidate;
            candidate = name.left(dot) + QLatin1Char('_') + QString::number(n) + name.mid(dot);
        }
    }

    QString m_text;
    QString m_imagehost;
    QHash<QString, QString> m_names; // upload name in lower case -> its local file
    const std::function<QString(const QString&)>& m_rename;
    QList<HarvestedPicture> m_pictures;
    QList<qsizetype> m_rewritten; // where the rewritten references start
};

// A reference to another site, or a mail address, is not a local picture.
bool isaddress(const QString& ref)
{
    return ref.contains(QStringLiteral("://")) || ref.contains(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

} // namespace htmlharvest_detail
namespace hhd = htmlharvest_detail;

bool ispixfile(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    for (const char* ending : {".GIF", ".JPG", ".JPEG", ".BMP", ".WAV"})
        if (upper.endsWith(QLatin1String(ending)))
            return true;
    return false;
}

Harvest harvestreferences(const QString& page, const QString& folder, const QString& imagehost,
                          const std::function<QString(const QString&)>& rename)
{
    const qsizetype open = page.indexOf(QStringLiteral("<body"));
    const qsizetype close = open < 0 ? -1 : page.indexOf(QStringLiteral("</body>"), open);
    if (open < 0 || close < 0)
        return {};
    hhd::Collector collector(page.mid(open, close + 7 - open), imagehost, rename);
    // File addresses first, then the page's background picture, then picture sources and links.
    collector.pass(QStringLiteral("file:///"), Qt::CaseSensitive, true, false,
                   [&](const QString& ref) { return hhd::localpathof(ref, folder); });
    // The background is looked for beside the page, whatever folder its reference names.
    collector.pass(QStringLiteral(" background=\""), Qt::CaseSensitive, false, true, [&](const QString& ref) {
        return hhd::isaddress(ref) ? QString() : hhd::localpathof(hhd::lastpart(ref), folder);
    });
    for (const QString& marker : {QStringLiteral("SRC=\""), QStringLiteral("HREF=\"")})
        collector.pass(marker, Qt::CaseInsensitive, false, false, [&](const QString& ref) {
            return hhd::isaddress(ref) ? QString() : hhd::localpathof(ref, folder);
        });
    return collector.result();
}

HarvestedPage harvestHtmlPage(const QString& path)
{
    HarvestedPage out;
    Harvest harvest;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // The page is read as single-byte text.
        const QString page = QString::fromLatin1(file.readAll());
        const QString imagehost = postgrid().TextMatrix(postrow::ImageHostUrl, kValueCol);
        std::function<QString(const QString&)> rename;
        if (ftpsettings().ftpautorename == 1)
            rename = makepixname;
        harvest = harvestreferences(page, QFileInfo(path).absolutePath(), imagehost, rename);
    } catch (const std::exception& e) {
        out.text = kHarvestParseError;
        out.told.push_back(Failure::inFailureBox(9, QString::fromUtf8(e.what()), QStringLiteral("Error Parsing HTML")));
        return out;
    }
    if (harvest.text.isEmpty()) {
        out.told.push_back(Failure::inMessageBox(QStringLiteral("Body Tags Missing from HTML file!"),
                                                 QStringLiteral("Could Not Read HTML File"), MsgIcon::Exclamation));
        return out;
    }
    out.text = harvest.text;
    // Only files that are there are copied or sent: a name of a folder, or of a file that is not
    // there, is told once, and the reference stays rewritten for a picture sent later.
    QStringList missing;
    // A picture the page shows twice goes once.
    for (const HarvestedPicture& picture : std::as_const(harvest.pictures)) {
        const QFileInfo info(picture.localpath);
        if (!info.isFile())
            missing.append(QDir::toNativeSeparators(picture.localpath));
        else if (!out.present.contains(picture))
            out.present.append(picture);
    }
    missing.removeDuplicates();
    if (!missing.isEmpty())
        out.told.push_back(Failure::inMessageBox(QStringLiteral("These pictures of the page were not found and are not sent:\n")
                                                     + missing.join(QLatin1Char('\n')),
                                                 QStringLiteral("Pictures Not Found"), MsgIcon::Exclamation));
    return out;
}

std::vector<Failure> moveToUploadFolder(const QList<HarvestedPicture>& pictures)
{
    std::vector<Failure> told;
    int moved = 0;
    for (const HarvestedPicture& picture : pictures) {
        bool folderrefused = false;
        if (std::optional<Failure> failed = copyintouploadfolder(picture.uploadname, picture.localpath, &folderrefused)) {
            told.push_back(std::move(*failed));
            // The folder that refused one copy (a full disk) refuses the rest: its one box says so.
            if (folderrefused)
                return told;
        } else {
            ++moved;
        }
    }
    told.push_back(Failure::inMessageBox(QString::number(moved) + QStringLiteral(" Files Moved to Upload Folder"),
                                         QStringLiteral("Files Moved"), MsgIcon::Information));
    return told;
}

std::optional<Failure> sendHarvestedPictures(const QList<HarvestedPicture>& pictures)
{
    QList<QPair<QString, QString>> sent;
    for (const HarvestedPicture& picture : pictures)
        sent.append({picture.localpath, picture.uploadname});
    return uploadpictures(sent);
}

} // namespace bm
