/*
 * Runs an FTP session over libcurl and reads the folder listings that servers send back. Each
 * remote operation builds an address or a list of raw commands and hands it to perform(), which
 * resets the easy handle, applies the common options, lets the caller add its own and waits for
 * the transfer. The multi handle keeps the connection alive between those calls, while the folder
 * is remembered on this side and put into the addresses. Failures end up in m_failure together
 * with the server's own refusal, so a later call that fails replaces what an earlier one left
 * there. Listings are tried in the Unix layout first, then in the DOS one.
 */
#include "platform/ftp.h"

#include "platform/curlrun.h"
#include "platform/escapes.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <curl/curl.h>

#include <algorithm>

namespace bm {
namespace ftp_detail {

// Servers list, receive and send in blocks; progress is told after each block of this size.
constexpr qint64 kBlock = 255;

// Gives 1 to 12, or 0 for an unknown name, because indexOf() answers -1 for it: "Mar" is found at
// 2 and becomes 3. The fixed English list keeps the result independent of the system's language.
int monthNumber(const QString& name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(months.indexOf(name.toLower())) + 1;
}

// Reads a line such as "-rw-r--r-- 1 bob users 2048 Mar 5 14:07 a b.jpg". The group is optional,
// since some servers leave it out, and the name is whatever follows the one blank after the time
// or year, so blanks inside it survive. A line of another shape, such as "total 12", gives
// nullopt.
std::optional<FtpEntry> parseUnixLine(const QString& line, const QDateTime& now)
{
    // type and permissions, links, owner, [group,] size, month, day, time or year, name
    static const QRegularExpression unix(QStringLiteral(
        R"(^([-dlbcps])([-rwxsStT]{9})\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = unix.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    FtpEntry entry;
    const QChar type = m.captured(1).at(0);
    entry.directory = type == QLatin1Char('d');
    // The second of the nine permission letters is the owner's write right; group and others are
    // not looked at.
    entry.readOnly = m.captured(2).at(1) != QLatin1Char('w');
    entry.size = m.captured(3).toLongLong();
    entry.name = m.captured(7);
    if (type == QLatin1Char('l')) {
        // A link is listed as "name -> target", and only the name is kept. An arrow at position 0
        // would leave no name, so it is not cut there.
        const qsizetype arrow = entry.name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            entry.name.truncate(arrow);
    }
    const int month = monthNumber(m.captured(4));
    const int day = m.captured(5).toInt();
    const QString timeOrYear = m.captured(6);
    // An unknown month leaves the date null but keeps the entry, whose name and size are still of
    // use.
    if (month > 0) {
        if (timeOrYear.contains(QLatin1Char(':'))) {
            // Within the last twelve months: a date after today belongs to last year.
            const QTime time = QTime::fromString(timeOrYear.rightJustified(5, QLatin1Char('0')), QStringLiteral("hh:mm"));
            QDateTime when(QDate(now.date().year(), month, day), time);
            // The line carries no year, so this year is tried first. With now at 10 January 2024,
            // "Dec 28 09:15" would lie in December 2024 and is moved to 2023. The day of leeway
            // keeps a file just stored on a server whose clock or time zone is ahead from falling
            // back a year.
            if (when.isValid() && when > now.addDays(1))
                when = QDateTime(QDate(now.date().year() - 1, month, day), time);
            entry.modified = when;
        } else {
            // Lines with a year have no time of day, so midnight stands in for it.
            entry.modified = QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0));
        }
    }
    return entry;
}

// Reads the layout with the month first, as in "03-05-24 02:07PM 2048 a.jpg", where a folder has
// <DIR> in place of the size. The AM or PM may be absent, and the hour is then taken as a 24-hour
// one.
std::optional<FtpEntry> parseDosLine(const QString& line)
{
    static const QRegularExpression dos(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = dos.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    FtpEntry entry;
    int year = m.captured(3).toInt();
    // Two-digit years below 70 belong to this century: 24 becomes 2024 and 98 becomes 1998.
    // Four-digit years are used as they are.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // 02 PM becomes 14, while 12 PM stays 12 and 12 AM becomes 0.
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    entry.modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                               QTime(hour, m.captured(5).toInt()));
    // The pattern checks only the digits, so a month 13 gets this far; such a date is replaced by
    // a null one and the entry is kept.
    if (!entry.modified.isValid())
        entry.modified = QDateTime();
    entry.directory = m.captured(7) == QLatin1String("<DIR>");
    entry.size = entry.directory ? 0 : m.captured(7).toLongLong();
    entry.name = m.captured(8);
    return entry;
}

// Accepts Windows separators by turning them into slashes. Blanks at both ends of the path are
// dropped, so a remote name cannot begin or end with one here.
QString trimmedPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.trimmed();
}

// State of one store, shared between put() and onRead(). It lives on put()'s stack and points to
// the caller's progress function, which is enough because perform() returns only after the
// transfer.
struct Upload {
    QFile* file;
    qint64 total;
    qint64 sent = 0;
    bool readFailed = false;
    const FtpConnection::Progress* progress;
};

// libcurl's read callback: it fills at most kBlock bytes even when the buffer is larger, which
// sets the pace of the progress calls. Returning 0 at the end of the file tells libcurl that the
// data is complete.
size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qint64 want = std::min<qint64>(kBlock, static_cast<qint64>(size * count));
    const qint64 got = up->file->read(buffer, want);
    if (got < 0) {
        // The flag lets put() tell a local read error from a network failure, since libcurl itself
        // reports only an aborted callback.
        up->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    up->sent += got;
    // A last block shorter than kBlock is not reported here; put() tells the final count once the
    // server has accepted the file.
    if (got == kBlock && *up->progress)
        (*up->progress)(up->sent, up->total);
    return static_cast<size_t>(got);
}

// State of one retrieval. `received` counts the bytes written, and `told` the part of them already
// reported, a multiple of kBlock that never passes `received`.
struct Download {
    QIODevice* out;
    qint64 total;
    qint64 received = 0;
    qint64 told = 0;
    bool writeFailed = false;
    const FtpConnection::Progress* progress;
};

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* down = static_cast<Download*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    // Any return other than the size offered makes libcurl end the transfer with a write error;
    // the flag keeps the local cause for get().
    if (down->out->write(data, n) != n) {
        down->writeFailed = true;
        return 0;
    }
    down->received += n;
    // libcurl's chunks do not follow kBlock, so one chunk may cover several steps or none. After a
    // first chunk of 600 bytes, 255 and 510 are reported and the other 90 wait for the next chunk.
    for (; down->told + kBlock <= down->received; down->told += kBlock) {
        if (*down->progress)
            (*down->progress)(down->told + kBlock, down->total);
    }
    return static_cast<size_t>(n);
}

// Claims to have taken all the bytes; without a callback libcurl would write them to standard
// output.
size_t onDiscard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t onCollect(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Whether the server answered a store with its preliminary reply (125 or 150): it opened the file.
bool storeBegan(const QStringList& replies)
{
    return std::any_of(replies.begin(), replies.end(), [](const QString& reply) {
        return reply.startsWith(QLatin1String("125")) || reply.startsWith(QLatin1String("150"));
    });
}

} // namespace ftp_detail

namespace fd = ftp_detail;

std::optional<FtpEntry> parseFtpListLine(const QString& line, const QDateTime& now)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The two layouts cannot be confused: a Unix line begins with a type letter or a dash, a DOS
    // line with a digit.
    if (std::optional<FtpEntry> entry = fd::parseUnixLine(text, now))
        return entry;
    return fd::parseDosLine(text);
}

QList<FtpEntry> parseFtpListing(const QByteArray& bytes, const QDateTime& now)
{
    QList<FtpEntry> entries;
    // Splitting at LF leaves a CR at the end of each line from servers that send CR LF;
    // parseFtpListLine() trims it. Lines that fit neither layout are dropped without failing the
    // listing.
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        std::optional<FtpEntry> entry = parseFtpListLine(line, now);
        if (entry && entry->name != QLatin1String(".") && entry->name != QLatin1String(".."))
            entries.append(*entry);
    }
    return entries;
}

// The libcurl side of a connection. `replies` holds the server's answers to the latest transfer
// and is cleared when the next one starts, so it has to be read before that. `running` marks a
// transfer in progress.
struct FtpConnection::Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* quote = nullptr;
    QStringList replies;
    bool running = false;
};

FtpConnection::FtpConnection()
    : m_curl(std::make_unique<Curl>())
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_curl->easy = curl_easy_init();
    m_curl->multi = curl_multi_init();
}

FtpConnection::~FtpConnection()
{
    close();
    if (m_curl->quote)
        curl_slist_free_all(m_curl->quote);
    curl_multi_cleanup(m_curl->multi);
    curl_easy_cleanup(m_curl->easy);
}

// Takes the server's part from the replies collected so far. Callers that fail before reaching the
// server therefore clear the replies first, or an old refusal would be shown beside the new
// message.
void FtpConnection::fail(int code, const QString& message)
{
    m_failure.code = code;
    m_failure.message = message;
    m_failure.serverReply.clear();
    // The server's refusal says more than libcurl's summary of it.
    m_failure.serverReply = lastrefusal(m_curl->replies);
}

// Runs one transfer and returns whether it succeeded, with m_failure filled when it did not.
// `setUp` adds the options that make it a store, a listing or a mere check. Since the handle is
// reset each time, no option carries over from the call before.
bool FtpConnection::perform(const QString& url, const std::function<void()>& setUp)
{
    Curl& c = *m_curl;
    if (c.running) {
        // A click that arrived while a transfer waits must not start a second one on this handle.
        fail(CURLE_AGAIN, QStringLiteral("Another transfer is still running on this connection."));
        return false;
    }
    // Creating a handle can fail in the constructor or in close(), neither of which reports it;
    // the failure surfaces here.
    if (!c.easy || !c.multi) {
        fail(CURLE_FAILED_INIT, QStringLiteral("The FTP library could not be started."));
        return false;
    }
    // A reset keeps the open connection, so the next call needs no second login.
    curl_easy_reset(c.easy);
    c.replies.clear();
    // Starts out empty so that an untouched buffer can be recognised after the transfer, when
    // libcurl's general text for the code is used instead.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    curl_easy_setopt(c.easy, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c.easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c.easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c.easy, CURLOPT_PASSWORD, password.constData());
    // The whole folder path is sent in a single CWD instead of one for each level.
    curl_easy_setopt(c.easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // Folder names such as ".." go to the server as written.
    curl_easy_setopt(c.easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c.easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(c.easy, CURLOPT_ERRORBUFFER, errorBuffer);
    keepserverreplies(c.easy, &c.replies);
    // The size and date that libcurl presents as headers are read through getinfo, not printed.
    curl_easy_setopt(c.easy, CURLOPT_HEADERFUNCTION, fd::onDiscard);
    curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, fd::onDiscard);
    // Active mode: the server connects back to the address this side's control connection uses.
    curl_easy_setopt(c.easy, CURLOPT_FTPPORT, m_mode == Mode::Active ? "-" : nullptr);
    // Runs after the defaults so that its options win: list(), for instance, replaces onDiscard
    // with onCollect here.
    if (setUp)
        setUp();

    c.running = true;
    const CURLcode result = runcurltransfer(c.multi, c.easy);
    c.running = false;
    // The handle outlives this function, so it must not keep a pointer to the buffer on this
    // stack.
    curl_easy_setopt(c.easy, CURLOPT_ERRORBUFFER, nullptr);
    if (result == CURLE_OK)
        return true;
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    fail(result, detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
    return false;
}

QString FtpConnection::urlFor(const QString& name, bool isDirectory) const
{
    const QString path = fd::trimmedPath(name);
    const bool absolute = path.startsWith(QLatin1Char('/')) || (path.isEmpty() && m_absolute);
    QStringList parts = path.startsWith(QLatin1Char('/')) ? QStringList() : m_dir;
    parts += path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList encoded;
    for (const QString& part : parts)
        encoded.append(percentEncoded(part));
    QString url = m_base;
    // "%2F" starts the path at the server's root instead of the login folder.
    if (absolute)
        url += QStringLiteral("%2F");
    url += encoded.join(QLatin1Char('/'));
    // The closing slash is what makes libcurl treat the address as a folder, to be entered or
    // listed, and not as a file to retrieve.
    if (isDirectory && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

bool FtpConnection::open(const QString& host, const QString& user, const QString& password, Mode mode)
{
    close();
    QString server = host.trimmed();
    if (server.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        server = server.mid(6);
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // The name is placed straight into the address, where a slash would begin a path and an "@"
    // would turn what precedes it into a user name. A port, as in "host:2121", passes.
    if (server.isEmpty() || server.contains(QLatin1Char('/')) || server.contains(QLatin1Char('@'))) {
        m_curl->replies.clear();
        fail(CURLE_URL_MALFORMAT, QStringLiteral("\"%1\" is not the name of an FTP server.").arg(host.trimmed()));
        return false;
    }
    m_base = QStringLiteral("ftp://") + server + QLatin1Char('/');
    m_user = user;
    m_password = password;
    m_mode = mode;
    m_dir.clear();
    m_absolute = false;
    // With NOBODY nothing is transferred, but libcurl still connects and logs in, so a wrong name
    // or password shows up now and not at the first file.
    m_open = perform(m_base, [this] { curl_easy_setopt(m_curl->easy, CURLOPT_NOBODY, 1L); });
    return m_open;
}

void FtpConnection::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The multi handle holds the open connections: dropping it ends the session, and the next open
    // logs in afresh.
    curl_multi_cleanup(m_curl->multi);
    curl_easy_cleanup(m_curl->easy);
    // New handles are made at once, so the object can be opened again and the destructor has a
    // pair to release.
    m_curl->easy = curl_easy_init();
    m_curl->multi = curl_multi_init();
}

// Adds to the remembered folder, or starts over at a leading slash, and asks the server to enter
// the result. Parts are not simplified: ".." after "pics" is kept as "pics/..", which the server
// resolves. An empty path changes nothing and counts as success.
bool FtpConnection::changeDirectory(const QString& dir)
{
    const QString path = fd::trimmedPath(dir);
    if (path.isEmpty())
        return true;
    QStringList next = path.startsWith(QLatin1Char('/')) ? QStringList() : m_dir;
    next += path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool absolute = path.startsWith(QLatin1Char('/')) || m_absolute;
    const QStringList keptDir = m_dir;
    const bool keptAbsolute = m_absolute;
    // urlFor() reads these members, so the new folder is set before the attempt and put back if
    // the server refuses it.
    m_dir = next;
    m_absolute = absolute;
    const bool entered = perform(urlFor(QString(), true), [this] { curl_easy_setopt(m_curl->easy, CURLOPT_NOBODY, 1L); });
    if (!entered) {
        m_dir = keptDir;
        m_absolute = keptAbsolute;
    }
    return entered;
}

// Sends raw commands in order over the control connection. libcurl stops at the first one the
// server refuses, and the call then fails.
bool FtpConnection::quote(const QStringList& commands)
{
    Curl& c = *m_curl;
    for (const QString& command : commands) {
        // A line break in a name would end the command and start another of the name's choosing.
        if (command.contains(QLatin1Char('\r')) || command.contains(QLatin1Char('\n'))) {
            c.replies.clear();
            fail(CURLE_URL_MALFORMAT, QStringLiteral("A name may not hold a line break."));
            return false;
        }
    }
    if (c.quote) {
        curl_slist_free_all(c.quote);
        c.quote = nullptr;
    }
    for (const QString& command : commands)
        c.quote = curl_slist_append(c.quote, command.toUtf8().constData());
    // After the folder of the address is entered: commands sent before it would run wherever the
    // connection stands, the login folder when it is new (the last one failed or dropped).
    return perform(urlFor(QString(), true), [&c] {
        curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c.easy, CURLOPT_POSTQUOTE, c.quote);
    });
}

std::optional<QString> FtpConnection::currentDirectory()
{
    if (!quote({QStringLiteral("PWD")}))
        return std::nullopt;
    // 257 "/path" is the current directory; a quote inside the name is doubled.
    for (qsizetype i = m_curl->replies.size() - 1; i >= 0; --i) {
        const QString& reply = m_curl->replies.at(i);
        if (!reply.startsWith(QLatin1String("257")))
            continue;
        // The outermost quotes enclose the path, with doubled ones between them: 257 "/a""b" gives
        // /a"b.
        const qsizetype first = reply.indexOf(QLatin1Char('"'));
        const qsizetype last = reply.lastIndexOf(QLatin1Char('"'));
        if (first >= 0 && last > first)
            return reply.mid(first + 1, last - first - 1).replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    fail(CURLE_WEIRD_SERVER_REPLY, QStringLiteral("The server did not name its current folder."));
    return std::nullopt;
}

bool FtpConnection::put(const QString& localPath, const QString& remoteName, const Progress& progress)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_curl->replies.clear();
        fail(CURLE_READ_ERROR, QStringLiteral("%1 cannot be read: %2").arg(localPath, file.errorString()));
        return false;
    }
    fd::Upload up{&file, file.size(), 0, false, &progress};
    const bool sent = perform(urlFor(remoteName, false), [this, &up] {
        curl_easy_setopt(m_curl->easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl->easy, CURLOPT_READFUNCTION, fd::onRead);
        curl_easy_setopt(m_curl->easy, CURLOPT_READDATA, &up);
        curl_easy_setopt(m_curl->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(up.total));
    });
    if (!sent) {
        // Replaces libcurl's message about an aborted callback with the reason the file gave.
        if (up.readFailed)
            fail(CURLE_READ_ERROR, QStringLiteral("%1 cannot be read: %2").arg(localPath, file.errorString()));
        // What arrived of a store the server had begun (its disk filled, the line dropped) would
        // stand under the file's name, a picture shown broken: it is deleted. The store's failure
        // stays the one told; a store refused before it began touched nothing and is left alone.
        if (up.sent > 0 || fd::storeBegan(m_curl->replies)) {
            // Deleting is a transfer of its own that clears the replies and may overwrite
            // m_failure, so the store's failure is set aside first.
            const FtpFailure failure = m_failure;
            deleteFile(remoteName);
            m_failure = failure;
        }
        return false;
    }
    if (progress)
        progress(up.sent, up.total);
    return true;
}

std::optional<qint64> FtpConnection::size(const QString& name)
{
    // Without a body libcurl asks for the file's size and retrieves nothing. The answer stays on
    // the handle until the next perform() resets it, so it is read right away.
    if (!perform(urlFor(name, false), [this] { curl_easy_setopt(m_curl->easy, CURLOPT_NOBODY, 1L); }))
        return std::nullopt;
    curl_off_t length = -1;
    curl_easy_getinfo(m_curl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl gives -1 when the size is unknown; 0 is a valid answer for an empty file.
    if (length < 0) {
        fail(CURLE_WEIRD_SERVER_REPLY, QStringLiteral("The server did not give the size of %1.").arg(name));
        return std::nullopt;
    }
    return static_cast<qint64>(length);
}

bool FtpConnection::get(const QString& remoteName, const QString& localPath, const Progress& progress)
{
    // Asked before the local file is touched: it supplies the total for progress, and a remote
    // file that cannot be found ends the call here.
    const std::optional<qint64> total = size(remoteName);
    if (!total)
        return false;
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a download
    // that breaks off leaves an existing local file as it was.
    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly)) {
        m_curl->replies.clear();
        fail(CURLE_WRITE_ERROR, QStringLiteral("%1 cannot be written: %2").arg(localPath, out.errorString()));
        return false;
    }
    fd::Download down{&out, *total, 0, 0, false, &progress};
    const bool received = perform(urlFor(remoteName, false), [this, &down] {
        curl_easy_setopt(m_curl->easy, CURLOPT_WRITEFUNCTION, fd::onWrite);
        curl_easy_setopt(m_curl->easy, CURLOPT_WRITEDATA, &down);
    });
    if (!received || down.writeFailed) {
        out.cancelWriting();
        if (down.writeFailed)
            fail(CURLE_WRITE_ERROR, QStringLiteral("%1 cannot be written: %2").arg(localPath, out.errorString()));
        return false;
    }
    if (!out.commit()) {
        m_curl->replies.clear();
        fail(CURLE_WRITE_ERROR, QStringLiteral("%1 cannot be written: %2").arg(localPath, out.errorString()));
        return false;
    }
    // Reports the tail shorter than kBlock that onWrite() left out. If the file grew after its
    // size was asked, the total is raised so that progress does not exceed it.
    if (progress)
        progress(down.received, std::max(down.total, down.received));
    return true;
}

bool FtpConnection::rename(const QString& from, const QString& to)
{
    // RNTO is valid only directly after a successful RNFR, so both go in one list over the same
    // connection; if the first is refused, the second is not sent.
    return quote({QStringLiteral("RNFR ") + fd::trimmedPath(from), QStringLiteral("RNTO ") + fd::trimmedPath(to)});
}

bool FtpConnection::makeDirectory(const QString& dir)
{
    return quote({QStringLiteral("MKD ") + fd::trimmedPath(dir)});
}

bool FtpConnection::removeDirectory(const QString& dir)
{
    return quote({QStringLiteral("RMD ") + fd::trimmedPath(dir)});
}

bool FtpConnection::deleteFile(const QString& name)
{
    return quote({QStringLiteral("DELE ") + fd::trimmedPath(name)});
}

std::optional<QList<FtpEntry>> FtpConnection::list(const QString& dir)
{
    QByteArray bytes;
    if (!perform(urlFor(dir, true), [this, &bytes] {
            curl_easy_setopt(m_curl->easy, CURLOPT_WRITEFUNCTION, fd::onCollect);
            curl_easy_setopt(m_curl->easy, CURLOPT_WRITEDATA, &bytes);
        }))
        return std::nullopt;
    // A folder without entries gives an empty list, which callers can tell from the nullopt of a
    // failure. The current time is needed for lines that carry no year.
    return parseFtpListing(bytes, QDateTime::currentDateTime());
}

} // namespace bm
