#include "web/ebayvars.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "web/ebaytime.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace bm {

namespace ebayvars_detail {

constexpr int kMaxRowsPerKey = 25;
constexpr qsizetype kMinimumTableBytes = 10002;

void installTable(Grid& grid, TableData&& data)
{
    grid.replaceAll(data.rows, data.cols, std::move(data.packedRows));
}

void showFileMissing()
{
    // Stays here: eleven callers across the features catch EbayVarsStop as already told; the box
    // moves out when each of them shows the stop it catches.
    msgbox(QStringLiteral("ebayvars3.dat File Missing !"), MsgButtons::OkOnly, QStringLiteral("Critical File Missing"),
           MsgIcon::Critical);
    webOpenVendorPage(QStringLiteral("/eBayvars2.htm"));
}

void showKeyMissing(const QString& key)
{
    // Stays here: eleven callers across the features catch EbayVarsStop as already told; the box
    // moves out when each of them shows the stop it catches.
    msgbox(QLatin1Char('"') + key + QStringLiteral("\" Variable Missing from ebayvars3.dat"), MsgButtons::OkOnly,
           QStringLiteral("Variable Not Found"), MsgIcon::Critical);
}

// Rows of the key from the second row down.
bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QByteArray asciiLower(QByteArrayView bytes)
{
    QByteArray lower(bytes.data(), bytes.size());
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

// The table's rows by key, letter case ignored as the grid's search ignores it: a page read asks for
// a score of keys per row of the seller's list, and a scan of the table for each would cost more than
// the rows' own reading. Made again whenever the table changed (a download, a test's own entries).
// Keys with letters beyond ASCII are few: they are compared as the grid's search compares them.
struct KeyIndex {
    const Grid* grid = nullptr;
    std::uint64_t version = 0;
    QHash<QByteArray, std::vector<int>> ascii; // lower-cased key -> rows, top down
    std::vector<int> others;                   // rows whose key is not ASCII
    // A key's marker groups as getebayvarlist gives them, and its first row as getebayvar reads it,
    // kept once read: a page read asks for the same dozen keys at every row of the seller's list.
    QHash<QString, QStringList> lists;
    QHash<QString, QStringList> firstRows;

    void refresh(const Grid& table)
    {
        if (grid == &table && version == table.contentVersion())
            return;
        ascii.clear();
        others.clear();
        lists.clear();
        firstRows.clear();
        for (int r = 1; r < table.Rows(); ++r) {
            const QByteArrayView cell = table.Cols() > 0 ? table.cellView(r, 0) : QByteArrayView();
            if (isAscii(cell))
                ascii[asciiLower(cell)].push_back(r);
            else
                others.push_back(r);
        }
        grid = &table;
        version = table.contentVersion();
    }
};

// The index of the table as it is now.
KeyIndex& keyIndex()
{
    static KeyIndex index;
    index.refresh(ebayvarsgrid());
    return index;
}

std::vector<int> rowsOfKey(const QString& key)
{
    const Grid& grid = ebayvarsgrid();
    const QByteArray needle = key.toUtf8();
    std::vector<int> rows;
    if (!isAscii(needle)) {
        for (int r = grid.FindRow(key, 1, 0, false, true); r >= 1; r = grid.FindRow(key, r + 1, 0, false, true))
            rows.push_back(r);
        return rows;
    }
    KeyIndex& index = keyIndex();
    const auto found = index.ascii.constFind(asciiLower(needle));
    if (found != index.ascii.constEnd())
        rows = found.value();
    for (int r : index.others)
        if (QString::fromUtf8(grid.cellView(r, 0)).compare(key, Qt::CaseInsensitive) == 0)
            rows.insert(std::upper_bound(rows.begin(), rows.end(), r), r);
    return rows;
}

// Forces a download (the stamp emptied first). False when no table could be had.
bool forceDownload()
{
    settings().ebayvarsstamp.clear();
    return downloadebayvars();
}

// The rows of the key, after one forced download at most when the table or the key is missing.
// Raises EbayVarsStop when there are none, once the seller has been told.
std::vector<int> rowsOfKeyOrStop(const QString& key)
{
    bool downloaded = false;
    if (ebayvarsgrid().Rows() == 0) {
        forceDownload();
        downloaded = true;
    }
    if (webg().programending)
        throw EbayVarsStop("the program is ending");
    if (ebayvarsgrid().Rows() == 0) {
        showFileMissing();
        throw EbayVarsStop("no eBay variables table");
    }
    std::vector<int> rows = rowsOfKey(key);
    if (rows.empty() && !downloaded) {
        forceDownload();
        if (webg().programending)
            throw EbayVarsStop("the program is ending");
        rows = rowsOfKey(key);
    }
    if (rows.empty()) {
        showKeyMissing(key);
        throw EbayVarsStop("\"" + key.toStdString() + "\" is missing from the eBay variables table");
    }
    return rows;
}

// Downloads the vendor's table and installs it. False, with the installed table kept, when none could
// be had.
bool fetchTable()
{
    try {
        const QByteArray bytes = inetGetBytes(*getnetform().Inet8, vendorpage(QStringLiteral("/ebayvars3.dat")));
        if (bytes.size() >= kMinimumTableBytes) {
            // Checked before it replaces anything: a damaged download must not cost the seller the
            // table that works.
            parseTable(bytes, ebayvarsPath());
            const QString path = ebayvarsPath();
            makePrivateFolder(QFileInfo(path).absolutePath());
            writeFileAtomically(path, bytes);
            loadebayvars();
            return true;
        }
    } catch (const std::exception&) {
        // A failed attempt, like a short file.
    }
    return false;
}

} // namespace ebayvars_detail

Grid& ebayvarsgrid()
{
    static Grid* grid = new Grid;
    return *grid;
}

void clearebayvars()
{
    ebayvarsgrid().setRows(0);
}

QString ebayvarsPath()
{
    return g().apppath + QStringLiteral("/Config/ebayvars3.dat");
}

void loadebayvars()
{
    Grid& grid = ebayvarsgrid();
    const QString path = ebayvarsPath();
    if (!QFileInfo::exists(path)) {
        grid.setRows(0);
        return;
    }
    try {
        ebayvars_detail::installTable(grid, readTableFile(path));
    } catch (const std::exception&) {
        // Like every damaged file it is kept for the seller; the next lookup asks for a fresh one.
        keepDamagedFileAside(path);
    }
}

QString getebayvar(const QString& key, int col)
{
    using namespace ebayvars_detail;
    try {
        const auto cellOf = [col](const QStringList& row) { return col >= 0 && col < row.size() ? row.at(col) : QString(); };
        if (ebayvarsgrid().Rows() > 0 && !webg().programending) {
            const KeyIndex& index = keyIndex();
            const auto kept = index.firstRows.constFind(key);
            if (kept != index.firstRows.cend())
                return cellOf(*kept);
        }
        const std::vector<int> rows = rowsOfKeyOrStop(key);
        const Grid& grid = ebayvarsgrid();
        QStringList first;
        for (int c = 0; c < grid.Cols(); ++c)
            first.append(grid.TextMatrix(rows.front(), c));
        keyIndex().firstRows.insert(key, first);
        return cellOf(first);
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        return QString();
    }
}

QString keptebayvar(const QString& key, int col)
{
    const std::vector<int> rows = ebayvars_detail::rowsOfKey(key);
    const Grid& grid = ebayvarsgrid();
    return !rows.empty() && col >= 0 && col < grid.Cols() ? grid.TextMatrix(rows.front(), col) : QString();
}

int getebayvarlist(QStringList& list, const QString& key)
{
    using namespace ebayvars_detail;
    try {
        if (ebayvarsgrid().Rows() > 0 && !webg().programending) {
            const KeyIndex& index = keyIndex();
            const auto kept = index.lists.constFind(key);
            if (kept != index.lists.cend()) {
                // An empty list shares the kept one: a page read asks for its keys at every row.
                if (list.isEmpty())
                    list = *kept;
                else
                    list.append(*kept);
                return static_cast<int>(kept->size());
            }
        }
        const std::vector<int> rows = rowsOfKeyOrStop(key);
        if (static_cast<int>(rows.size()) > kMaxRowsPerKey)
            return 0;
        const Grid& grid = ebayvarsgrid();
        QStringList read;
        for (const int r : rows) {
            for (int c = 1; c <= 4; ++c)
                read.append(c < grid.Cols() ? grid.TextMatrix(r, c) : QString());
        }
        // Kept for the table as it is now: any change of it (a download, a test's entries) reads it again.
        keyIndex().lists.insert(key, read);
        list.append(read);
        return static_cast<int>(read.size());
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
}

bool checkebayvarsupdate()
{
    QString& stamp = settings().ebayvarsstamp;
    if (stamp.isEmpty()) {
        stamp = updateebayclock(); // eBay's time now, not when the clock was last set
        saveconfig();
        return true;
    }
    webStatus(QStringLiteral("Checking for Updated eBayvars Datafile..."));
    doevents();
    webProgressStart();
    try {
        QString reply = inetGetText(*getnetform().Inet9, vendorpage(QStringLiteral("/needvars.cfg")));
        if (reply.size() < 15 || reply.size() > 25)
            return false;
        const qsizetype crlf = reply.indexOf(QStringLiteral("\r\n"));
        if (crlf >= 0)
            reply = reply.left(crlf);
        webStatus(QString());
        const QDateTime published = readEnglishDateTime(reply);
        const QDateTime installed = readEnglishDateTime(stamp);
        if (!published.isValid() || !installed.isValid())
            throw TransferError(13, QStringLiteral("Type mismatch: \"%1\" is not a date and time")
                                        .arg(published.isValid() ? stamp : reply));
        const bool newer = clockBoundaries(installed, published, 60) > 5;
        stamp = reply;
        saveconfig();
        return newer;
    } catch (const TransferError& e) {
        // Stays here: eleven callers across the features catch EbayVarsStop as already told; the box
        // moves out when each of them shows the stop it catches.
        msgbox(QStringLiteral("Error %1 | %2").arg(e.number()).arg(e.description()), MsgButtons::OkOnly,
               QStringLiteral("Error Retrieving eBayvars Key"), MsgIcon::Critical);
        stamp.clear();
        return true;
    }
}

bool downloadebayvars()
{
    using namespace ebayvars_detail;
    if (webg().programending)
        return false;
    if (!checkebayvarsupdate())
        return true;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        webProgressStart();
        webStatus(QStringLiteral("Downloading ebayvars3.dat..."));
        doevents();
        if (fetchTable()) {
            webProgress(0);
            webStatus(QString());
            return true;
        }
        webProgress(0);
        webStatus(QString());
    }
    // Stays here: eleven callers across the features catch EbayVarsStop as already told; the box
    // moves out when each of them shows the stop it catches.
    msgbox(QStringLiteral("Unable to Download ebayvars3.dat"), MsgButtons::OkOnly,
           QStringLiteral("Error Downloading ebayvars3.dat"), MsgIcon::Critical);
    webOpenVendorPage(QStringLiteral("/eBayvars.htm"));
    // The stamp may already name the vendor's newer table; emptied, the next sign-in tries again.
    settings().ebayvarsstamp.clear();
    saveconfig();
    if (ebayvarsgrid().Rows() == 0) {
        webg().programending = true;
        webEndProgram();
    }
    return false;
}

bool tryinstallebayvars()
{
    if (ebayvarsgrid().Rows() > 0)
        return true;
    if (webg().programending)
        return false;
    // A quiet attempt leaves no trace on the window: the transfer's states move the progress bar.
    ProgressModel& progress = windowstate().progress;
    const int before = progress.value();
    const bool installed = ebayvars_detail::fetchTable();
    progress.setValue(before);
    return installed;
}

QString sitefix(const QString& url)
{
    if (settings().postsite == QLatin1String("UK") && webg().postinginprogress) {
        QString out = url;
        return out.replace(webg().ebayusdomain, webg().ebayukdomain, Qt::CaseSensitive);
    }
    return url;
}

} // namespace bm
