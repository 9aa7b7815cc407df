/*
 * Holds the picture host's settings in one static object and moves them between a text file, where
 * a value is known by its line number, and the secret store, which takes the password.
 * loadftpconfig replaces the whole object and saveftpconfig writes it back, both through the
 * helpers in ftpsettings_detail. The rest prepares pictures for sending: makepixname draws names
 * from a counter kept on disk, isuploadname checks a name, and copyintouploadfolder uses that
 * check before it writes a copy.
 */
#include "ftp/ftpsettings.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace bm {
namespace ftpsettings_detail {

const QString kPasswordSecret = QStringLiteral("ftp-password");
constexpr int kFileLines = 11;

// A password the seller set or cleared goes to the store; one the program never learnt (the store
// did not answer at start-up) is left there as it is.
bool storePassword(FtpSettings& s)
{
    if (s.ftppassword.isEmpty() && s.ftppasswordunknown)
        return true;
    SecretStore& store = secrets();
    bool done = true;
    if (s.ftppassword.isEmpty()) {
        if (store.lookup(kPasswordSecret).found == SecretStore::Found::Value)
            done = store.remove(kPasswordSecret);
    } else {
        done = store.write(kPasswordSecret, s.ftppassword);
    }
    // From here on the program knows what the store holds, so a later empty password counts as
    // cleared and is removed instead of being left alone.
    if (done)
        s.ftppasswordunknown = false;
    return done;
}

bool writeFile(const FtpSettings& s, std::vector<Failure>& told)
{
    try {
        writeFileAtomically(ftpconfigpath(), ftpconfigbytes(s));
    } catch (const TableFileError& e) {
        // A TableFileError becomes an entry in `told`; an exception of another type passes through
        // to the caller.
        told.push_back(Failure::inFailureBox(75, e.message(), QStringLiteral("Error Saving FTP Settings")));
        return false;
    }
    return true;
}

} // namespace ftpsettings_detail

namespace fsd = ftpsettings_detail;

FtpSettings& ftpsettings()
{
    static FtpSettings settings;
    return settings;
}

void resetftpsettings()
{
    // Assigns over the one object instead of replacing it, so references taken earlier stay valid
    // and see the defaults.
    ftpsettings() = FtpSettings();
}

QString ftpconfigpath()
{
    return g().apppath + QStringLiteral("/Config/ftp.cfg");
}

QString pixnamepath()
{
    return g().apppath + QStringLiteral("/Post/Config/pixname.cfg");
}

std::optional<long long> leadingwholenumber(const QString& text)
{
    // Text after the number is ignored: "12abc" gives 12. A fraction is rounded with halves away
    // from zero, so "2.5" gives 3 and "-.5" gives -1.
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)))"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double value = m.captured(1).toDouble();
    // Up to 1e15 a double still holds every whole number exactly and the result fits a long long;
    // a longer run of digits answers none.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return std::nullopt;
    return std::llround(value);
}

std::vector<Failure> loadftpconfig()
{
    std::vector<Failure> told;
    FtpSettings& s = ftpsettings();
    // Back to the defaults first, so a missing or unreadable file leaves no value of an earlier
    // load behind.
    s = FtpSettings();
    QFile file(ftpconfigpath());
    if (!file.exists())
        return told;
    // A file that cannot be read is not one without settings: the seller is told, and it is left
    // as it is (no save writes over it).
    if (tellunreadablefile(ftpconfigpath(), QStringLiteral("Error Reading FTP Settings")))
        return told;
    if (!file.open(QIODevice::ReadOnly))
        return told;
    // "\r\n" must come first among the alternatives: matched as two breaks it would add an empty
    // line and shift every line number below.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    // An older version wrote 8-bit text.
    const QStringList lines = decodeUtf8OrWindows1252(file.readAll()).split(lineEnd);
    file.close();
    // Counts from 1, and a line past the end of the file reads as empty. A short file therefore
    // gives ftpautorename 0, not the struct's default of 1.
    const auto line = [&lines](int n) { return lines.value(n - 1); };
    s.ftpremotedir = line(2);
    s.ftphost = line(3);
    s.ftpusername = line(4);
    s.ftpautorename = leadingwholenumber(line(5)).value_or(0) != 0 ? 1 : 0;
    s.ftpsetupdone = line(6).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    s.ftpownclient = leadingwholenumber(line(7)).value_or(0) != 0 ? 1 : 0;
    const long long max = leadingwholenumber(line(8)).value_or(0);
    // Accepts 1 to 32767; "300" stays 300, while "0", "-4", "40000" or no number at all become
    // 500.
    s.maxpixnumber = max > 0 && max <= std::numeric_limits<std::int16_t>::max() ? static_cast<int>(max) : 500;

    if (!line(1).isEmpty()) {
        // A file of an older version keeps the password scrambled on its first line: it moves into
        // the store, and the line is emptied once the store holds it.
        s.ftppassword = unscramble(line(1));
        // If the store does not take the password, the file is not rewritten: its first line
        // stays, the password serves this session from memory, and the next load tries the move
        // again.
        if (fsd::storePassword(s))
            fsd::writeFile(s, told);
        return told;
    }
    const SecretStore::Lookup stored = secrets().lookup(fsd::kPasswordSecret);
    s.ftppassword = stored.value;
    // Kept apart from "no password" so that storePassword does not remove an entry the program
    // never saw.
    s.ftppasswordunknown = stored.found == SecretStore::Found::NoAnswer;
    return told;
}

QByteArray ftpconfigbytes(const FtpSettings& s)
{
    // The order has to match the line numbers loadftpconfig reads: index 0 here is its line(1),
    // index 7 its line(8).
    const QStringList lines = {
        QString(),   // the password's line: the value lives in the secret store
        s.ftpremotedir,
        s.ftphost,
        s.ftpusername,
        QString::number(s.ftpautorename),
        s.ftpsetupdone ? QStringLiteral("True") : QStringLiteral("False"),
        QString::number(s.ftpownclient),
        QString::number(s.maxpixnumber),
    };
    QString text;
    // Eight values exist, so indexes 8 to 10 read as empty and the file ends in three blank lines.
    for (int i = 0; i < fsd::kFileLines; ++i)
        text += lines.value(i) + QStringLiteral("\r\n");
    return text.toUtf8();
}

bool saveftpconfig(std::vector<Failure>& told)
{
    FtpSettings& s = ftpsettings();
    if (!fsd::storePassword(s))
        told.push_back(Failure::inMessageBox(QStringLiteral("The FTP password could not be saved in the desktop's secret "
                                                            "store (it did not answer or refused), so it is kept for "
                                                            "this session only."),
                                             QStringLiteral("Password Storage"), MsgIcon::Exclamation));
    // Written even when the store refused the password, so the other settings are kept; the answer
    // speaks for the file alone.
    return fsd::writeFile(s, told);
}

QString ftpremotefolder()
{
    const QString dir = ftpsettings().ftpremotedir.trimmed();
    return dir == QLatin1String("\\") || dir == QLatin1String("/") ? QString() : dir;
}

QString makepixname(const QString& name)
{
    const QString path = pixnamepath();
    const auto nameFor = [&name](qint64 counter) {
        QString ending = name;
        // Without this the last four characters would be "jpeg" with no dot. With counter 7,
        // "Photo.JPEG" becomes "bmk_7.jpg".
        if (ending.size() > 5 && ending.right(5).toUpper() == QLatin1String(".JPEG"))
            ending = ending.left(ending.size() - 5) + QStringLiteral(".jpg");
        return (QStringLiteral("bmk_") + QString::number(counter) + ending.right(4)).toLower();
    };
    const auto write = [&path](qint32 counter) {
        QByteArray bytes(4, '\0');
        // The byte order is fixed, so the file reads the same on any machine; the reading below
        // relies on it.
        qToLittleEndian<qint32>(counter, bytes.data());
        writeFileAtomically(path, bytes);
    };
    // A counter that cannot be read is not one that starts again: it is left as it is and the picture
    // keeps its own name, since a number guessed would send it over another picture on the host.
    if (tellunreadablefile(path, QStringLiteral("Error Reading Picture Counter")))
        return name;
    try {
        qint64 counter = 0;
        QFile file(path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("unreadable");
            const QByteArray bytes = file.readAll();
            // A file cut inside its one record is damaged.
            if (!bytes.isEmpty() && bytes.size() < 4)
                throw std::runtime_error("damaged");
            // A missing or empty file leaves the counter at 0, so the first name gets number 1.
            // Bytes past the fourth are ignored.
            if (bytes.size() >= 4)
                counter = qFromLittleEndian<qint32>(bytes.constData());
        }
        counter += 1;
        // With a maximum of 500, a stored 500 becomes 501 and wraps to 1, so numbers come round
        // again. The second test catches a negative stored value: -7 becomes -6, then 1.
        if (counter > ftpsettings().maxpixnumber || counter < 1)
            counter = 1;
        // Saved before the name is handed out, so a number is used up even if its picture is never
        // sent.
        write(static_cast<qint32>(counter));
        return nameFor(counter);
    } catch (const std::exception&) {
        QFile::remove(path);
        try {
            write(1);
        } catch (const std::exception&) {
        }
        return nameFor(1);
    }
}

bool isuploadname(const QString& uploadname)
{
    if (uploadname.trimmed().isEmpty() || uploadname == QLatin1String("..") || uploadname == QLatin1String("."))
        return false;
    for (const QChar c : uploadname) {
        // Separators are refused anywhere in the name, but dots inside it are fine: "a/b.jpg"
        // fails, "a..b.jpg" passes.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<Failure> copyintouploadfolder(const QString& uploadname, const QString& sourcepath, bool* folderrefused)
{
    if (folderrefused)
        *folderrefused = false;
    const auto failed = [](int number, const QString& description) {
        return Failure::inFailureBox(number, description, QStringLiteral("Error Moving Pixes to Upload Folder"));
    };
    const QString folder = g().apppath + QStringLiteral("/Post/Upload");
    const QString target = folder + QLatin1Char('/') + uploadname;
    if (!isuploadname(uploadname))
        return failed(75, QStringLiteral("\"%1\" is no file name").arg(uploadname));
    QFile source(sourcepath);
    // The source is opened before anything is written, so a missing picture leaves an earlier copy
    // under the same name untouched. isFile turns away folders.
    if (!QFileInfo(sourcepath).isFile() || !source.open(QIODevice::ReadOnly))
        return failed(53, QStringLiteral("File not found: ") + sourcepath);
    try {
        QDir().mkpath(folder);
        writeFileAtomically(target, source.readAll());
    } catch (const TableFileError& e) {
        // Set for a failed write alone. A bad name or a missing source concerns one picture, and
        // uploadpostpixes goes on to the next; a refusing folder makes it stop.
        if (folderrefused)
            *folderrefused = true;
        return failed(75, e.message());
    }
    return std::nullopt;
}

} // namespace bm
