#include "core/appfolders.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordkeys.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bm {

namespace appfolders_detail {

const QString kDefaultListOfItemsLine = QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>");
constexpr int kDefaultListOfItemsDescLen = 45;

QString& desktopOverride()
{
    static QString folder;
    return folder;
}

QString agreedPath()
{
    return g().apppath + QStringLiteral("/agreed.txt");
}

QString screenCfgPath()
{
    return g().apppath + QStringLiteral("/Config/Screen.cfg");
}

QString listOfItemsPath()
{
    return g().apppath + QStringLiteral("/Config/_listofitems.cfg");
}

// The lines of a settings text file, without their CR LF or LF.
QStringList textLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the line end of the last line
    return lines;
}

std::optional<QByteArray> readSettingsTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A geometry value: the whole line (white space around it ignored) must be a number by the
// settings-file rule; it is rounded to whole twips, halves to even.
std::optional<Twips> twipsValue(const QString& line)
{
    const std::optional<DecimalNumber> number = wholeDecimal(line, NumberRule::Scientific);
    const std::optional<std::int64_t> value = number ? number->rounded() : std::nullopt;
    if (!value || *value < -1000000000 || *value > 1000000000)
        return std::nullopt;
    return Twips(static_cast<int>(*value));
}

QSize primaryScreenTwips()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize px = screen->size();
            return QSize(Twips::fromPixels(px.width(), screenDpi()).count(),
                         Twips::fromPixels(px.height(), screenDpi()).count());
        }
    }
    return QSize(1024 * 15, 768 * 15);
}

// An Exec value quoted as a desktop entry wants it: the argument in double quotes with " ` $ and
// backslash escaped, then the string escapes of the file format (backslashes doubled) and % doubled.
QString execValue(const QString& executable)
{
    QString quoted;
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

void makeWritable(const QString& path)
{
    // A file that cannot be read keeps its permissions too: the write that follows refuses it.
    if (whyFileCannotBeRead(path))
        return;
    QFile file(path);
    if (file.exists() && !(file.permissions() & QFileDevice::WriteOwner))
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

void removeFilesIn(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files)
        QFile::remove(dir.filePath(name));   // a file that cannot go stays
}

} // namespace appfolders_detail

namespace afd = appfolders_detail;

QString applicationfolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void setapppath()
{
    g().apppath = applicationfolder();
}

const QStringList& applicationfolders()
{
    static const QStringList folders = {
        QStringLiteral("Config"),
        QStringLiteral("FormLetters"),
        QStringLiteral("Icons"),
        QStringLiteral("Data"),
        QStringLiteral("Backup"),
        QStringLiteral("AddressInfo"),
        QStringLiteral("UserNotes"),
        QStringLiteral("Safe"),
        QStringLiteral("Archive"),
        QStringLiteral("CreditCardData"),
        QStringLiteral("Reports"),
        QStringLiteral("Reports/Fees"),
        QStringLiteral("Reports/Sales"),
        QStringLiteral("Help"),
        QStringLiteral("Feedback"),
        QStringLiteral("Sounds"),
        QStringLiteral("Post"),
        QStringLiteral("Post/Data"),
        QStringLiteral("Post/Config"),
        QStringLiteral("Post/Pixes"),
        QStringLiteral("Post/Upload"),
        QStringLiteral("Post/Schedules"),
        QStringLiteral("Post/Backup"),
        QStringLiteral("Post/Templates"),
        QStringLiteral("Backup/Archive"),
        QStringLiteral("Troubleshooting"),
        QStringLiteral("Backup/AddressInfo"),
        QStringLiteral("Post/Export"),
        QStringLiteral("Post/Export/Backup"),
        QStringLiteral("Post/Item Specifics"),
        QStringLiteral("Post/Item Specifics/UK"),
        QStringLiteral("Invoices"),
        QStringLiteral("Reports/Shipping"),
        QStringLiteral("WebSiteBuilder"),
    };
    return folders;
}

void makefolders()
{
    // The seller's records, addresses and settings: no other user of the computer reads them.
    makePrivateFolder(g().apppath);
    for (const QString& folder : applicationfolders())
        makePrivateFolder(g().apppath + QLatin1Char('/') + folder);   // what cannot be made is skipped
}

QStringList programsoundnames()
{
    return {QStringLiteral("bid"), QStringLiteral("gavel"), QStringLiteral("done")};
}

void installsounds()
{
    for (const QString& name : programsoundnames()) {
        // A sound the seller put in under other letters ("Gavel.WAV") is the one that plays.
        const QString path = casefile(g().apppath, QStringLiteral("Sounds/") + name + QStringLiteral(".wav"));
        if (QFileInfo::exists(path))
            continue;
        QFile sound(QStringLiteral(":/core/sounds/") + name + QStringLiteral(".wav"));
        if (!sound.open(QIODevice::ReadOnly))
            continue;
        try {
            writeFileAtomically(path, sound.readAll());
        } catch (const std::exception&) {
            // the sound stays silent; nothing the seller made is lost
        }
    }
}

QStringList archiveyearfolders()
{
    const QDir archive(g().apppath + QStringLiteral("/Archive"));
    QStringList folders;
    for (const QString& name : archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const bool fourDigits = name.size() == 4 && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (fourDigits)
            folders.append(archive.filePath(name));
    }
    return folders;
}

bool isarchivemonthfilename(const QString& name)
{
    const QString month = name.left(3);
    return name.size() == 15 && name.mid(3) == QLatin1String("_Archive.dat")
           && englishMonthAbbrev(monthFromAbbrev(month)) == month;
}

int removeleftoversaves()
{
    QStringList folders{g().apppath};
    for (const QString& folder : applicationfolders())
        folders.append(g().apppath + QLatin1Char('/') + folder);
    // A month file is saved in its year folder too (archiving, a deletion in the archive view).
    folders += archiveyearfolders();
    // So is a backup's copy of one, in the year folders of the archive's backup.
    const QDir archiveBackup(g().apppath + QStringLiteral("/Backup/Archive"));
    for (const QString& year : archiveBackup.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        folders.append(archiveBackup.filePath(year));
    int removed = 0;
    for (const QString& folder : folders) {
        // A folder linked from elsewhere (a year moved to another disk) may be another copy's, in
        // the middle of its save: nothing is removed out of the application folder.
        if (!leadsOutOf(folder, g().apppath))
            removed += removeLeftoverSaveFiles(folder);
    }
    return removed;
}

void cleartroubleshooting()
{
    // A folder that is a symbolic link goes as the link, never emptied: what it leads to is not the
    // program's to delete. One reached out of the application folder through a link above it stays.
    const QString troubleshooting = g().apppath + QStringLiteral("/Troubleshooting");
    if (QFileInfo(troubleshooting).isSymLink()) {
        QFile::remove(troubleshooting);
        makePrivateFolder(troubleshooting);
    } else if (!leadsOutOf(troubleshooting, g().apppath)) {
        afd::removeFilesIn(troubleshooting);
    }
    const QString templates = g().apppath + QStringLiteral("/Config/Templates");
    if (QFileInfo(templates).isSymLink()) {
        QFile::remove(templates);
    } else if (!leadsOutOf(templates, g().apppath)) {
        afd::removeFilesIn(templates);
        QDir().rmdir(templates);   // only goes when empty: a sub-folder keeps it
    }
}

bool isfirstrun()
{
    return !QFileInfo::exists(afd::agreedPath());
}

QString desktopfolder()
{
    if (!afd::desktopOverride().isEmpty())
        return afd::desktopOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void setDesktopFolderForTests(const QString& folder)
{
    afd::desktopOverride() = folder;
}

QByteArray launcherfile(const QString& executable)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n"
                                  "Name=Brindlemark\n"
                                  "Comment=Records of eBay sales\n");
    text += QStringLiteral("Exec=") + afd::execValue(executable) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "Categories=Office;\n");
    return text.toUtf8();
}

void createshortcuts()
{
    if (!isfirstrun())
        return;
    const QString folder = desktopfolder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Brindlemark.desktop");
    try {
        writeFileAtomically(path, launcherfile(QCoreApplication::applicationFilePath()));
        // Desktops start only launchers that are marked executable.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    } catch (const TableFileError&) {
        // no launcher: the program still starts from its menu entry
    }
}

QString disclaimertext()
{
    return QStringLiteral("I make no warranties of any kind, expressed or implied, about this software. I accept no "
                          "liability for any damages, direct or indirect, resulting from the use, misuse or inability "
                          "to use this software.")
           + QStringLiteral("\n\n") + QString(42, QLatin1Char(' '))
           + QStringLiteral("Do you agree with the above disclaimer ?");
}

bool showdisclaimer(const std::function<bool()>& agrees)
{
    if (!isfirstrun())
        return true;
    if (!agrees())
        return false;
    makePrivateFolder(g().apppath);
    writeFileAtomically(afd::agreedPath(), (formatauctionend(clock().now()) + QStringLiteral("\r\n")).toUtf8());
    return true;
}

WindowGeometry defaultwindowgeometry(const QSize& screenTwips)
{
    auto percent = [](int whole, int p) {
        return Twips(static_cast<int>(divideRounded(static_cast<std::int64_t>(whole) * p, 100, Halves::AwayFromZero)));
    };
    return {percent(screenTwips.width(), 5), percent(screenTwips.height(), 5), percent(screenTwips.width(), 90),
            percent(screenTwips.height(), 85)};
}

WindowGeometry parsescreencfg(const QByteArray& bytes, const WindowGeometry& defaults)
{
    const QStringList lines = afd::textLines(bytes);
    WindowGeometry out = defaults;
    Twips* fields[] = {&out.left, &out.top, &out.width, &out.height};
    for (int i = 0; i < 4 && i < lines.size(); ++i) {
        if (const auto value = afd::twipsValue(lines[i]))
            *fields[i] = *value;
    }
    return out;
}

QByteArray screencfgbytes(const WindowGeometry& geometry)
{
    QByteArray out;
    for (Twips value : {geometry.left, geometry.top, geometry.width, geometry.height})
        out += QByteArray::number(value.count()) + "\r\n";
    return out;
}

bool screencfgsavable(const MainWindowPlacement& placement)
{
    const WindowGeometry& w = placement.geometry;
    return placement.normalState && w.height >= Twips(4000) && w.width >= Twips(4000) && w.top <= Twips(3000)
           && w.left <= Twips(3000);
}

QSize screentwips()
{
    const QSize screen = windowstate().mainwindow.state().screenTwips;
    return screen.isEmpty() ? afd::primaryScreenTwips() : screen;
}

WindowGeometry loadscreencfg(std::optional<Failure>& told)
{
    WindowGeometry geometry = defaultwindowgeometry(screentwips());
    // A place that cannot be read is told; the window takes the default place, and the file is left
    // as it is (no close writes over it).
    if (!tellunreadablefile(afd::screenCfgPath(), QStringLiteral("Error Reading Window Place"), told)) {
        if (const auto bytes = afd::readSettingsTextFile(afd::screenCfgPath()))
            geometry = parsescreencfg(*bytes, geometry);
    }
    return geometry;
}

void savescreencfg()
{
    const MainWindowPlacement& placement = windowstate().mainwindow.state().placement;
    if (!screencfgsavable(placement))
        return;
    const QString path = afd::screenCfgPath();
    const QByteArray bytes = screencfgbytes(placement.geometry);
    if (fileHolds(path, bytes))
        return;   // saved with the settings at every close: the same place is not written again
    afd::makeWritable(path);
    try {
        writeFileAtomically(path, bytes);
    } catch (const TableFileError&) {
        // the previous geometry file stays
    }
}

ListOfItemsConfig parselistofitemscfg(const QByteArray& bytes)
{
    const QStringList lines = afd::textLines(bytes);
    ListOfItemsConfig out;
    out.line = lines.size() >= 1 ? lines[0] : afd::kDefaultListOfItemsLine;
    const std::int64_t width = lines.size() >= 2 ? keycellvalue(lines[1]) : afd::kDefaultListOfItemsDescLen;
    out.desclen = static_cast<int>(std::clamp<std::int64_t>(width, 30, 32767));
    return out;
}

QByteArray listofitemscfgbytes(const QString& line, int desclen)
{
    return (line + QStringLiteral("\r\n") + QString::number(desclen) + QStringLiteral("\r\n")).toUtf8();
}

void loadlistofitemscfg()
{
    const QString path = afd::listOfItemsPath();
    ListOfItemsConfig config;
    if (QFileInfo::exists(path)) {
        const auto bytes = afd::readSettingsTextFile(path);
        config = parselistofitemscfg(bytes.value_or(QByteArray()));
    } else {
        config = parselistofitemscfg(QByteArray());
        writeFileAtomically(path, listofitemscfgbytes(config.line, config.desclen));
    }
    g().listofitemsline = config.line;
    g().listofitemsdesclen = config.desclen;
}

void savelistofitemscfg()
{
    const QString path = afd::listOfItemsPath();
    afd::makeWritable(path);
    writeFileAtomically(path, listofitemscfgbytes(g().listofitemsline, g().listofitemsdesclen));
}

} // namespace bm
