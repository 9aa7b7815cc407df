#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace bm {

// One entry of a server's directory listing, from either of the two forms servers write: the Unix
// form ("-rw-r--r-- 1 owner group 300 Jan 05 12:00 name") or the DOS form ("01-05-24 12:00PM 300
// name", "<DIR>" in place of the size for a folder).
struct FtpEntry {
    QString name;
    bool directory = false;
    bool readOnly = false;   // Unix: the owner may not write; DOS listings do not say
    qint64 size = 0;
    QDateTime modified;      // local time; invalid when the line gave none that could be read
};

// One listing line, or nothing for a line that is no entry ("total 12", a blank line, garbage).
// `now` decides the year of a Unix entry that shows a time instead of a year (the last twelve months).
std::optional<FtpEntry> parseFtpListLine(const QString& line, const QDateTime& now);
// Every entry of a listing in the server's order; "." and ".." are left out.
QList<FtpEntry> parseFtpListing(const QByteArray& bytes, const QDateTime& now);

// What went wrong in the last failed call: libcurl's code and text, and the server's own reply
// line when the server refused (for example "550 No such file or directory."); empty when the
// failure was not the server's answer (no connection, a local file that could not be read).
struct FtpFailure {
    int code = 0;
    QString message;
    QString serverReply;
};

// A connection to one FTP server over libcurl: log in, move between folders, send and fetch files,
// rename, make and remove folders, delete files, list. Each call waits for its answer and lets the
// event loop run meanwhile (through doevents), so windows repaint and progress bars move; the
// caller keeps the seller from starting a second call meanwhile. Names are relative to the current
// folder, which starts as the login folder; `\` is taken as `/`.
class FtpConnection
{
public:
    enum class Mode { Active, Passive };
    // bytes done so far and the whole size, after each block of 255 bytes and once at the end.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    FtpConnection();
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // `host` is a name or address, optionally with ":port" (21 without). Logs in and checks that
    // the server took the user and password; a second open closes the first connection.
    bool open(const QString& host, const QString& user, const QString& password, Mode mode);
    void close();
    bool isOpen() const { return m_open; }

    // Enters `dir` (relative to the current folder, or absolute with a leading `/`); the current
    // folder stays as it was when the server refuses.
    bool changeDirectory(const QString& dir);
    // The server's own name for the current folder ("/pics"); empty on failure.
    std::optional<QString> currentDirectory();

    // A store the server began but did not finish leaves no part of the file under remoteName
    // (deleted afterwards); one it refused before it began leaves the server's file as it was.
    bool put(const QString& localPath, const QString& remoteName, const Progress& progress = {});
    // Replaces localPath whole only when the whole file arrived.
    bool get(const QString& remoteName, const QString& localPath, const Progress& progress = {});
    bool rename(const QString& from, const QString& to);
    bool makeDirectory(const QString& dir);
    bool removeDirectory(const QString& dir);
    bool deleteFile(const QString& name);
    // The size of a remote file: nothing with failure().serverReply set when the server has no such
    // file, nothing with it empty when the question itself failed.
    std::optional<qint64> size(const QString& name);
    // The entries of the current folder (or of `dir` under it) in the server's order.
    std::optional<QList<FtpEntry>> list(const QString& dir = QString());

    const FtpFailure& failure() const { return m_failure; }

private:
    struct Curl;
    bool perform(const QString& url, const std::function<void()>& setUp);
    QString urlFor(const QString& name, bool isDirectory) const;
    bool quote(const QStringList& commands);
    void fail(int code, const QString& message);

    std::unique_ptr<Curl> m_curl;
    bool m_open = false;
    Mode m_mode = Mode::Passive;
    QString m_base;          // "ftp://host:port/"
    QString m_user;
    QString m_password;
    QStringList m_dir;       // the current folder's parts below the login folder, or below "/"
    bool m_absolute = false;
    FtpFailure m_failure;
    QString m_lastReply;     // the server's last reply line of the call under way
};

} // namespace bm
