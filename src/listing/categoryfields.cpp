/*
 * Finds the item-specifics file that fits a listing's category, reads such files into checked
 * tables, and packs chosen values into the "&name=value" string kept with the listing. The site
 * setting picks the folder, and the category path is matched against the file names in it.
 * finditemspecsfile stores the match in the listing globals, while postableitemspecifics repeats
 * the match for the grid it is given. Field names enter the string as they are and are therefore
 * checked when a table is loaded; free texts have to be encoded before joining.
 */
#include "listing/categoryfields.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bm {

namespace itemspecifics_detail {

// Files of earlier versions that no category uses any more.
const char* const kOldFiles[] = {"Glass-Art Glass.dat", "Glass-Glassware.dat", "Pottery & China.dat"};

// Gives the value of one ASCII hex digit in either letter case, or -1 for any other character,
// which decodeitemspecificstext uses to recognise an escape.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// joinitemspecifics writes names without encoding, so a name holding "&" or "=" would split the
// string in the wrong place. Tabs and line breaks count as control characters; an empty name
// passes.
bool breaksString(const QString& name)
{
    for (const QChar c : name) {
        if (c == QLatin1Char('&') || c == QLatin1Char('=') || c == QLatin1Char(' ') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The cells of the table that name a field of the sell form: column 1 of the attribute rows 1 to 8,
// columns 1 and 4 of the free-text row 9.
std::vector<std::pair<int, int>> fieldNameCells(const Grid& table)
{
    std::vector<std::pair<int, int>> cells;
    // The bounds are tested against the real table, so a small one gives fewer cells, or none,
    // instead of a read outside it.
    for (int row = 1; row <= 9 && row < table.Rows(); ++row) {
        if (table.Cols() > 1)
            cells.emplace_back(row, 1);
        if (row == 9 && table.Cols() > 4)
            cells.emplace_back(row, 4);
    }
    return cells;
}

} // namespace itemspecifics_detail

namespace isd = itemspecifics_detail;

QString itemspecsfolder()
{
    return casefile(g().apppath, settings().postsite == QLatin1String("UK") ? QStringLiteral("Post/Item Specifics/UK")
                                                                             : QStringLiteral("Post/Item Specifics"));
}

QStringList itemspecsfilenames(const QString& folder)
{
    // A batch post asks for the list with each listing it loads and twice as it posts it: the folder
    // is listed once a batch.
    CaseFileBatch* batch = CaseFileBatch::current();
    // This text is just the key under which a running batch keeps the names; the folder itself is
    // read through QDir with its own filter. Without a batch, each call reads the folder again.
    const QString query = folder + QStringLiteral("/*.dat");
    if (const QStringList* known = batch ? batch->listingOf(query) : nullptr)
        return *known;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (batch)
        batch->keepListing(query, names);
    return names;
}

QString matchitemspecsfile(const QString& categoryPath, const QStringList& fileNames)
{
    QString path = categoryPath;
    // File names cannot hold the backslash between category levels, so the path is brought to the
    // form the names use.
    path.replace(QLatin1Char('\\'), QLatin1Char('-'));
    QString best;
    qsizetype bestLength = 0;
    for (const QString& name : fileNames) {
        // Cuts off the four characters of ".dat"; the names must therefore come with that ending,
        // as itemspecsfilenames gives them.
        const QString stem = name.left(name.size() - 4);
        // For "Cameras & Photo-Digital Cameras-Canon", both "Cameras & Photo" and "Cameras &
        // Photo-Digital Cameras" occur in the path, and the second wins by length. The strict
        // comparison keeps the earlier of two equally long names and shuts out an empty one.
        if (stem.size() > bestLength && path.contains(stem, Qt::CaseSensitive)) {
            best = name;
            bestLength = stem.size();
        }
    }
    return best;
}

void finditemspecsfile(const Grid& grid)
{
    // A grid too short to have a category row gives an empty path, which matches no file, so
    // itemspecsfile is emptied and does not keep the previous listing's file.
    const QString category = grid.Rows() > postrow::Category ? grid.TextMatrix(postrow::Category, kValueCol) : QString();
    listingg().itemspecsfile = matchitemspecsfile(category, itemspecsfilenames(itemspecsfolder()));
}

void finditemspecsfile()
{
    finditemspecsfile(postgrid());
}

QString postableitemspecifics(const Grid& grid)
{
    // The item-specifics row lies below the category row, so this one row test covers both reads.
    if (grid.Rows() <= postrow::ItemSpecifics || grid.Cols() <= kCodeCol)
        return QString();
    const QString category = grid.TextMatrix(postrow::Category, kValueCol);
    if (matchitemspecsfile(category, itemspecsfilenames(itemspecsfolder())).isEmpty())
        return QString();
    return grid.TextMatrix(postrow::ItemSpecifics, kCodeCol);
}

void removeoldspecifics()
{
    for (const char* name : isd::kOldFiles) {
        const QString path =
            casefile(g().apppath, QStringLiteral("Post/Item Specifics/") + QString::fromUtf8(name));
        // A folder linked from elsewhere may be another copy's; a file that is a link goes as the
        // link, the permissions of what it leads to untouched.
        if (leadsOutOf(QFileInfo(path).absolutePath(), g().apppath))
            continue;
        QFile file(path);
        // This test comes before exists(), which follows links: a link whose target is gone would
        // otherwise look absent and stay behind.
        if (QFileInfo(path).isSymLink()) {
            file.remove();
            continue;
        }
        if (!file.exists())
            continue;
        // A read-only file cannot be deleted on Windows, so write permission is added first.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}

// Nothing is escaped here: a value with a bare "&" would come back from splititemspecifics as two
// entries. No entries give an empty string.
QString joinitemspecifics(const std::vector<ItemSpecificsEntry>& entries)
{
    QString text;
    for (const ItemSpecificsEntry& entry : entries)
        text += QLatin1Char('&') + entry.name + QLatin1Char('=') + entry.value;
    return text;
}

std::vector<ItemSpecificsEntry> splititemspecifics(const QString& text)
{
    std::vector<ItemSpecificsEntry> entries;
    if (!text.contains(QLatin1Char('&')))
        return entries;
    // Dropping the leading "&" keeps the split from starting with an empty part.
    const QStringList parts = text.mid(1).split(QLatin1Char('&'));
    for (const QString& part : parts) {
        if (static_cast<int>(entries.size()) == kMaxItemSpecificsEntries)
            break;
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // Splitting at the first "=" leaves later ones in the value: "Size=A=B" becomes the name
        // "Size" and the value "A=B".
        entries.push_back(equals < 0 ? ItemSpecificsEntry{part, QString()}
                                     : ItemSpecificsEntry{part.left(equals), part.mid(equals + 1)});
    }
    return entries;
}

QString encodeitemspecificstext(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each character of the input is looked at once, so the "%" of an escape just written is
        // not encoded again: "50% + tax" becomes "50%25 %2B tax".
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('&'))
            out += QStringLiteral("%26");
        else if (c == QLatin1Char('='))
            out += QStringLiteral("%3D");
        else if (c == QLatin1Char('+'))
            out += QStringLiteral("%2B");
        else
            out += c;
    }
    return out;
}

QString decodeitemspecificstext(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is ordinary text, so "100%" stays as it is.
        if (text[i] == QLatin1Char('%') && i + 2 < text.size() && isd::hexValue(text[i + 1]) >= 0
            && isd::hexValue(text[i + 2]) >= 0) {
            const int value = isd::hexValue(text[i + 1]) * 16 + isd::hexValue(text[i + 2]);
            // Just the four characters that the encoder escapes are turned back; "%41" stays
            // "%41".
            if (value == '%' || value == '&' || value == '=' || value == '+') {
                out += QChar(value);
                // Skipping the two digits keeps the result from being decoded twice: "%2526"
                // becomes "%26", not "&".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::unique_ptr<Grid> itemspecstablefromdata(TableData&& data, const QString& name)
{
    auto table = std::make_unique<Grid>();
    table->replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (const auto& [row, col] : isd::fieldNameCells(*table)) {
        // One bad name rejects the whole table. The message counts rows from 1, so table row 1 is
        // reported as row 2.
        if (isd::breaksString(table->TextMatrix(row, col)))
            throw TableFileError(TableFileError::Kind::Damaged, name,
                                 QStringLiteral("row %1 names a sell-form field with a blank, \"&\", \"=\" or a "
                                                "control character")
                                     .arg(row + 1));
    }
    return table;
}

std::unique_ptr<Grid> readitemspecstable(const QString& path)
{
    // The checks run from cheap to costly: the file's size, then the row and column counts, and
    // last the cells, so an oversized file is refused before its contents are loaded. A missing
    // file passes this first test and is left to the table reader.
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxItemSpecificsFileBytes)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it is larger than any item-specifics file (%1 bytes)").arg(info.size()));
    const auto [rows, cols] = readTableFileSize(path);
    if (rows > kMaxItemSpecificsRows || cols > kMaxItemSpecificsCols)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it holds %1 rows of %2 cells, more than any item-specifics file")
                                 .arg(rows)
                                 .arg(cols));
    return itemspecstablefromdata(readTableFile(path), path);
}

} // namespace bm
