#include "platform/savefile.h"

#include "platform/ownthread.h"
#include "platform/tablefileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bm {

namespace savefile_detail {

// The temporary file is "<name>.bmsave-XXXXXX": the mark is what tells it from every file a person
// names (six letters alone are also how people write "PayPal" or "iPhone"), the six random letters
// and digits keep saves of one file apart.
const QLatin1StringView kTemporaryMark(".bmsave-");
constexpr int kRandomLength = 6;
constexpr qint64 kWritebackStep = qint64(2) << 20;

std::function<int(SaveStep)>& injectedFailure()
{
    static std::function<int(SaveStep)> failure;
    return failure;
}

// The errno a test wants this step to fail with, or 0.
int injected(SaveStep step)
{
    const auto& failure = injectedFailure();
    return failure ? failure(step) : 0;
}

std::function<void(FileOperation, const QString&)>& recorder()
{
    static std::function<void(FileOperation, const QString&)> fn;
    return fn;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

QString randomSuffix()
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix = kTemporaryMark;
    for (int i = 0; i < kRandomLength; ++i)
        suffix += QLatin1Char(chars[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

// The file a save replaces: the one that `path` names through its symbolic links, so that a link
// the seller made stays a link (a chain that never ends is replaced as it is).
QString linkedFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The temporary file's path without its random part: the target's, shortened where the folder's
// longest file name could not take the suffix as well.
QString temporaryStem(const QString& target)
{
    const QFileInfo info(target);
    const qsizetype room = longestFileNameIn(info.absolutePath()) - kTemporaryMark.size() - kRandomLength;
    QString name = info.fileName();
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return info.absolutePath() + QLatin1Char('/') + name;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Asks the kernel to start writing the given range of the file to the disk now, without waiting.
void startWriteback(int fd, qint64 offset, qint64 length)
{
#if defined(__linux__)
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

// The syncs of this program's saves running now, and when the last one ended: the thread freeing a
// large file in steps starts a step only once none has run for a moment (a sync waits for the file
// system's journal, which waits for a step in flight to end, and a command that saves saves again
// within a millisecond or two: a step started between two of its syncs meets the second).
std::atomic<int> syncsRunning{0};
std::atomic<qint64> lastSyncEndedNs{0};
// A forked child has no thread but the one that forked: no sync of its parent's runs in it.
const int syncsForgottenInChildren = ::pthread_atfork(nullptr, nullptr, [] { syncsRunning.store(0); });

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class SyncRunning
{
public:
    SyncRunning() { syncsRunning.fetch_add(1); }
    ~SyncRunning()
    {
        lastSyncEndedNs.store(nowNs());
        syncsRunning.fetch_sub(1);
    }
    SyncRunning(const SyncRunning&) = delete;
    SyncRunning& operator=(const SyncRunning&) = delete;
};

// How long no sync must have run before a step starts.
constexpr std::chrono::milliseconds kQuietBeforeStep{5};
// The longest a step waits for that: a program that syncs without such a pause for minutes (an
// import saving each record, invoices numbered one by one) meets one step in this time at most, and
// the file is still freed meanwhile, not held with its blocks until the syncs stop.
constexpr std::chrono::milliseconds kLongestWaitForQuiet{50};

void waitUntilSyncsQuiet()
{
    using std::chrono::nanoseconds;
    const qint64 waitedFrom = nowNs();
    for (;;) {
        const nanoseconds waited(nowNs() - waitedFrom);
        if (waited >= kLongestWaitForQuiet)
            return;
        const nanoseconds left = kLongestWaitForQuiet - waited;
        if (syncsRunning.load() > 0) {
            // Looked at again each millisecond: syncs of several threads may overlap so that their
            // count never falls to none.
            std::this_thread::sleep_for(std::min<nanoseconds>(std::chrono::milliseconds(1), left));
            continue;
        }
        const nanoseconds since(nowNs() - lastSyncEndedNs.load());
        if (since >= kQuietBeforeStep)
            return;
        std::this_thread::sleep_for(std::min<nanoseconds>(kQuietBeforeStep - since, left));
    }
}

// An unnamed file is freed a step at a time from this size on, each step cut off its end. ext4
// holds every sync made while blocks are freed until the freeing ends: the whole 48.6 MB folder file
// of 100,000 records kept a sync made meanwhile waiting 9 ms (median) and up to 20 ms, a step of
// 2 MB 1.3 ms at most (1 MB: no shorter in the median, twice the steps; 4 MB: about 2 ms).
constexpr qint64 kFreeStep = qint64(2) << 20;
constexpr qint64 kFreeInStepsFrom = qint64(8) << 20;
// The pause before the first step and the second look after it: an open() of the file's name that
// had found the file before the name went gets its descriptor only then.
constexpr std::chrono::milliseconds kSecondLook{5};

// A lease taken to ask whether the file is open elsewhere is broken by an open that comes while it
// is held, and the kernel then sends the holder SIGIO, whose default ends the program: a handler
// that does nothing takes its place (a program of its own after an exec has the default again).
// False when something else already handles SIGIO: no lease is taken then.
void ignoreSigio(int) {}
bool leaseBreakIsHarmless()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction now {};
        if (::sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL && !(now.sa_flags & SA_SIGINFO)) {
            struct sigaction quiet {};
            quiet.sa_handler = ignoreSigio;
            quiet.sa_flags = SA_RESTART;
            sigemptyset(&quiet.sa_mask);
            ::sigaction(SIGIO, &quiet, nullptr);
        }
    });
    struct sigaction now {};
    return ::sigaction(SIGIO, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO)
           && (now.sa_handler == ignoreSigio || now.sa_handler == SIG_IGN);
}

// Whether the file `fd` holds (opened for reading and writing) is open anywhere but through `fd`:
// another descriptor of this process (a load, a digest, a backup reading it when it was replaced),
// or any open of it in another process or memory map, which the kernel tells by refusing a lease
// that only a file open nowhere else may take. A file system without leases counts as open
// elsewhere.
bool openElsewhere(int fd, const struct stat& file)
{
    bool found = false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return true;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat held {};
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != fd
            && ::fstatat(::dirfd(fds), entry->d_name, &held, 0) == 0 && held.st_dev == file.st_dev
            && held.st_ino == file.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    if (found)
        return true;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return true;
    // An open that came while the lease was held is let through by its release: a lease being
    // broken no longer reads as the write lease taken.
    const bool broken = ::fcntl(fd, F_GETLEASE) != F_WRLCK;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return broken;
}

// Closes `fd`, the last handle of a file, freeing the blocks of a large one without a name a step
// at a time, each step once no sync of this program has run for a moment; on the thread of
// removeFreeingLater and ReplacedFile that nobody waits for. A file with another name, or open
// anywhere else (in this program or another), is only closed, as is one the checks cannot be made
// for: a step cuts what every holder of the file reads.
void closeFreeingInSteps(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink != 0 || file.st_size < kFreeInStepsFrom
        || !leaseBreakIsHarmless()) {
        ::close(fd);
        return;
    }
    // Steps need a descriptor that writes: opened again through this one, which is then closed.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int cutter = ::open(self.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    ::close(fd);
    if (cutter < 0)
        return;
    struct stat again {};
    if (::fstat(cutter, &again) != 0 || again.st_dev != file.st_dev || again.st_ino != file.st_ino
        || openElsewhere(cutter, file)) {
        ::close(cutter);
        return;
    }
    std::this_thread::sleep_for(kSecondLook);
    for (;;) {
        waitUntilSyncsQuiet();
        if (::fstat(cutter, &again) != 0 || again.st_nlink != 0 || again.st_size <= 0 || openElsewhere(cutter, file))
            break;
        if (::ftruncate(cutter, std::max<off_t>(0, again.st_size - kFreeStep)) != 0)
            break;
    }
    ::close(cutter);
}

// The size from which the file a save replaces is freed on a thread of its own (ReplacedFile).
// Below it the freeing costs about what starting that thread does.
constexpr qint64 kFreeBesideFrom = qint64(1) << 20;

// The file a save's rename is about to replace, held open across the rename when it is large, so
// that the rename only takes its name: the last close frees its pages and blocks, which for a whole
// folder file took the rename 20-30 ms of the save's time (more on a busy disk, where freeing
// blocks waits for the file system's journal). freeLater() hands that close to a thread nobody
// waits for, as removeFreeingLater does; without it (a failed step), the file is closed here.
class ReplacedFile
{
public:
    explicit ReplacedFile(const QString& target)
        : m_fd(::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK))
    {
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kFreeBesideFrom)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ReplacedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    void freeLater()
    {
        if (m_fd < 0)
            return;
        runUnwaited([fd = m_fd] { closeFreeingInSteps(fd); });
        m_fd = -1;
    }

private:
    int m_fd;
};

int syncData(int fd)
{
    const SyncRunning running;
#if defined(__linux__)
    return ::fdatasync(fd);
#else
    return ::fsync(fd);
#endif
}

// Where an append that wrote `written` bytes through `fd` (opened O_APPEND) started: each such write
// leaves the descriptor at the end of what it wrote, so its start lies that many bytes before. -1
// when it wrote nothing (nothing to take back). Asked for only when an append fails: a look at the
// file's size before every append cost a system call per journal line.
qint64 appendStart(int fd, qint64 written)
{
    if (written <= 0)
        return -1;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return -1;
        at = st.st_size;
    }
    return std::max<qint64>(0, qint64(at) - written);
}

// A file's bytes (fdatasync) or a folder's entries (fsync) on the disk; answers 0 or the errno it
// failed with. System calls only: safe on any thread.
int syncPath(const QByteArray& name, bool folder)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    const SyncRunning running;
    int error = 0;
    if (fd < 0 || (folder ? ::fsync(fd) : syncData(fd)) != 0)
        error = errno;
    if (fd >= 0)
        ::close(fd);
    return error;
}

// Runs work(0) ... work(count - 1) on a few threads at once, the caller's among them, and returns
// when all are done. For syncs of many files: the file system's journal then takes the waiting
// files in a few commits, where one sync after the other waits for the disk once each. `work` must
// not throw (system calls only); a thread that cannot be started leaves its share to the others.
void sideBySide(int count, const std::function<void(int)>& work)
{
    constexpr int kThreads = 8;
    std::atomic<int> next{0};
    const auto worker = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min(count, kThreads); ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& thread : threads)
        thread.join();
}

// Files' bytes (or folders) synced side by side: the SyncData (SyncFolder) step of tests asked for
// each on the caller's thread, the syncs on the workers; each recorded as SyncFile (SyncFolder).
// Throws TableFileError(Unwritable) naming the first that failed, once every one was tried.
void syncTogether(const QStringList& paths, bool folders)
{
    std::vector<QByteArray> names;
    std::vector<int> errors;
    for (const QString& path : paths) {
        names.push_back(QFile::encodeName(path));
        errors.push_back(injected(folders ? SaveStep::SyncFolder : SaveStep::SyncData));
    }
    sideBySide(static_cast<int>(names.size()), [&](int i) {
        int& error = errors[static_cast<size_t>(i)];
        if (error)
            return;
        error = syncPath(names[static_cast<size_t>(i)], folders);
    });
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const int error = errors[static_cast<size_t>(i)])
            throw TableFileError(TableFileError::Kind::Unwritable, paths[i],
                                 (folders ? QStringLiteral("the folder could not be written to the disk (")
                                          : QStringLiteral("the file could not be written to the disk ("))
                                     + errorText(error) + QLatin1Char(')'));
        recordFileOperation(folders ? FileOperation::SyncFolder : FileOperation::SyncFile, paths[i]);
    }
}

// Each folder that holds one of `paths`, once, synced side by side as syncTogether syncs them.
void syncFoldersHolding(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    syncTogether(folders, true);
}

// fsync of a folder; answers 0 or the errno it failed with.
int syncFolder(const QString& folder)
{
    if (const int error = injected(SaveStep::SyncFolder))
        return error;
    const int error = syncPath(QFile::encodeName(folder), true);
    if (error == 0)
        recordFileOperation(FileOperation::SyncFolder, folder);
    return error;
}

// Where `path` leads with every symbolic link followed, a dangling one too (to where it points);
// the part below the nearest folder that exists is taken as written. Empty for a chain without end.
QString whereItLeads(const QString& path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    for (int step = 0; step < 64; ++step) {
        const QFileInfo info(p);
        if (info.exists())
            return QDir::cleanPath(info.canonicalFilePath() + rest);
        if (info.isSymLink()) {
            p = QDir::cleanPath(info.symLinkTarget());
            continue;
        }
        const QString parent = info.path();
        if (parent == p)
            return p + rest;
        rest = QLatin1Char('/') + info.fileName() + rest;
        p = parent;
    }
    return QString();
}

} // namespace savefile_detail

namespace sfd = savefile_detail;

SaveFile::SaveFile(const QString& path)
    : m_path(path)
    , m_target(sfd::linkedFile(path))
{
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    const QString stem = sfd::temporaryStem(m_target);
    int error = 0;
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        m_tempPath = stem + sfd::randomSuffix();
        m_fd = ::open(QFile::encodeName(m_tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (m_fd < 0 && error != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_tempPath.clear();
        throw TableFileError(TableFileError::Kind::Unwritable, path, sfd::errorText(error));
    }
    // The new file takes the old one's permissions, so a save never widens who may read it; but
    // its owner may always read it: a save over a file whose owner's read was taken away would
    // otherwise leave the program a file it cannot read back, as unreadable as the one replaced.
    if (replacing)
        ::fchmod(m_fd, (old.st_mode & 07777) | S_IRUSR);
}

SaveFile::~SaveFile()
{
    discard();
}

void SaveFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
}

void SaveFile::fail(const QString& what, int error)
{
    discard();
    throw TableFileError(TableFileError::Kind::Unwritable, m_path, what + QStringLiteral(" (") + sfd::errorText(error)
                                                                       + QLatin1Char(')'));
}

void SaveFile::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        throw TableFileError(TableFileError::Kind::Unwritable, m_path, QStringLiteral("the file is not open"));
    if (const int error = sfd::injected(SaveStep::Write))
        fail(QStringLiteral("the data could not be written"), error);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("the data could not be written"), errno);
        }
        data += n;
        size -= n;
        m_written += n;
    }
    if (m_written - m_handedToDisk >= sfd::kWritebackStep) {
        sfd::startWriteback(m_fd, m_handedToDisk, m_written - m_handedToDisk);
        m_handedToDisk = m_written;
    }
}

void SaveFile::commit(const std::function<void()>& onceSynced)
{
    if (m_fd < 0)
        throw TableFileError(TableFileError::Kind::Unwritable, m_path, QStringLiteral("the file is not open"));
    // Every byte on the disk before the new file takes the old one's name: a rename that reaches the
    // disk before the data would leave an empty or partial file after a power cut.
    int error = sfd::injected(SaveStep::SyncData);
    if (error == 0 && sfd::syncData(m_fd) != 0)
        error = errno;
    if (error != 0)
        fail(QStringLiteral("the data could not be written to the disk"), error);
    recordFileOperation(FileOperation::SyncFile, m_tempPath);
    if (onceSynced)
        onceSynced();

    // A failed close can be the first report of a failed write (network file systems).
    error = sfd::injected(SaveStep::Close);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (error == 0 && closed != 0)
        error = errno;
    if (error != 0)
        fail(QStringLiteral("the file could not be closed"), error);

    sfd::ReplacedFile replaced(m_target);
    error = sfd::injected(SaveStep::Rename);
    if (error == 0 && ::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        error = errno;
    if (error != 0)
        fail(QStringLiteral("the new file could not replace the old one"), error);
    m_tempPath.clear();
    recordFileOperation(FileOperation::Rename, m_target);

    // The rename itself lives in the folder: only a synced folder keeps it after a power cut. The new
    // content is in place now, but a save is reported only when it is sure to last.
    error = sfd::syncFolder(QFileInfo(m_target).absolutePath());
    if (error != 0)
        fail(QStringLiteral("its folder could not be written to the disk"), error);
    replaced.freeLater();
}

void syncFolder(const QString& folder)
{
    if (const int error = sfd::syncFolder(folder))
        throw TableFileError(TableFileError::Kind::Unwritable, folder,
                             QStringLiteral("the folder could not be written to the disk (") + sfd::errorText(error)
                                 + QLatin1Char(')'));
}

void writeFileUnsynced(const QString& path, const QByteArray& bytes)
{
    writeFileUnsynced(path, [&bytes](const WritePiece& put) { put(bytes.constData(), bytes.size()); });
}

void writeFileUnsynced(const QString& path, const std::function<void(const WritePiece& put)>& produce)
{
    const auto failed = [&path](const char* what, int error) {
        return TableFileError(TableFileError::Kind::Unwritable, path,
                              QLatin1String(what) + QStringLiteral(" (") + sfd::errorText(error) + QLatin1Char(')'));
    };
    // A new file gets the mode every other save gives it (the umask decides), so that a backup's copy
    // or a staged list reads as the file it stands for would.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw failed("the file could not be created", errno);
    qint64 done = 0;
    qint64 handedToDisk = 0;
    try {
        produce([&](const char* data, qsizetype size) {
            while (size > 0) {
                int error = sfd::injected(SaveStep::Write);
                const ssize_t n = error ? -1 : ::write(fd, data, static_cast<size_t>(size));
                if (n < 0 && !error)
                    error = errno;
                if (n < 0 && error == EINTR)
                    continue;
                if (n < 0)
                    throw failed("the file could not be written", error);
                data += n;
                size -= n;
                done += n;
            }
            // The disk starts on each few megabytes while the next are made.
            if (done - handedToDisk >= sfd::kWritebackStep) {
                sfd::startWriteback(fd, handedToDisk, done - handedToDisk);
                handedToDisk = done;
            }
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (done > handedToDisk)
        sfd::startWriteback(fd, handedToDisk, done - handedToDisk);
    if (::close(fd) != 0)
        throw failed("the file could not be closed", errno);
}

void removeFreeingLater(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (::unlink(name.constData()) == 0)
        recordFileOperation(FileOperation::Remove, path);
    if (fd < 0)
        return;
    runUnwaited([fd] { sfd::closeFreeingInSteps(fd); });
}

void syncWrittenFiles(const QStringList& paths)
{
    sfd::syncTogether(paths, false);
    sfd::syncFoldersHolding(paths);
}

void syncFoldersTogether(const QStringList& folders)
{
    sfd::syncTogether(folders, true);
}

AppendFile::AppendFile(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    const bool existed = ::access(name.constData(), F_OK) == 0;
    m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw TableFileError(TableFileError::Kind::Unwritable, path, sfd::errorText(errno));
    if (existed)
        return;
    if (const int error = sfd::syncFolder(QFileInfo(path).absolutePath())) {
        ::close(m_fd);
        m_fd = -1;
        throw TableFileError(TableFileError::Kind::Unwritable, path,
                             QStringLiteral("its folder could not be written to the disk (") + sfd::errorText(error)
                                 + QLatin1Char(')'));
    }
}

// The kept syncing thread of an AppendFile: it syncs the descriptor whenever a sync is asked for,
// and touches nothing else. Ends when told to, after the sync it was asked for.
struct AppendFile::Syncer {
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;   // a sync asked for and not ended yet
    bool ending = false;
    int error = 0;        // the errno of the last sync, 0 when it succeeded
    OwnThread thread;

    explicit Syncer(int fd)
        : thread([this, fd] {
            std::unique_lock held(lock);
            for (;;) {
                changed.wait(held, [this] { return asked || ending; });
                if (!asked)
                    return;
                held.unlock();
                const int result = sfd::syncData(fd) == 0 ? 0 : errno;
                held.lock();
                error = result;
                asked = false;
                changed.notify_all();
            }
        })
    {
    }
    ~Syncer()
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            ending = true;
        }
        changed.notify_all();
        thread.waitUntilEnded();
    }
    Syncer(const Syncer&) = delete;
    Syncer& operator=(const Syncer&) = delete;

    void start()
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            asked = true;
        }
        changed.notify_all();
    }
    int ended()
    {
        std::unique_lock held(lock);
        changed.wait(held, [this] { return !asked; });
        return error;
    }
};

AppendFile::~AppendFile()
{
    besideSyncEnded();
    m_syncer.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

int AppendFile::besideSyncEnded()
{
    if (!std::exchange(m_syncing, false))
        return 0;
    return m_syncInjected != 0 ? std::exchange(m_syncInjected, 0) : m_syncer->ended();
}

void AppendFile::settle()
{
    if (const int error = besideSyncEnded())
        fail(QStringLiteral("the data could not be written to the disk"), error, m_syncingFrom);
}

void AppendFile::takeBack(qint64 size)
{
    if (size >= 0 && ::ftruncate(m_fd, size) == 0)
        sfd::syncData(m_fd);
}

void AppendFile::fail(const QString& what, int error, qint64 size)
{
    // What was written of this append goes again, so that the next one starts a line of its own
    // (`size` is where it started; below 0 when it wrote nothing).
    takeBack(size);
    throw TableFileError(TableFileError::Kind::Unwritable, m_path, what + QStringLiteral(" (") + sfd::errorText(error)
                                                                       + QLatin1Char(')'));
}

void AppendFile::append(const char* data, qsizetype size, Sync sync)
{
    settle();
    if (const int error = sfd::injected(SaveStep::Write))
        fail(QStringLiteral("the data could not be written"), error, -1);
    const qint64 whole = size;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            fail(QStringLiteral("the data could not be written"), error, sfd::appendStart(m_fd, whole - size));
        }
        data += n;
        size -= n;
    }
    if (sync == Sync::WithNext)
        return;
    int error = sfd::injected(SaveStep::SyncData);
    if (sync == Sync::Beside) {
        // The thread touches nothing but the descriptor, which stays open until the thread ended. A
        // failure is told where a failed sync beside is: at the next append or settle. A thread
        // that cannot be started leaves the sync to this one.
        try {
            if (error == 0 && !m_syncer)
                m_syncer = std::make_unique<Syncer>(m_fd);
            if (error == 0)
                m_syncer->start();
            m_syncInjected = error;
            m_syncing = true;
            m_syncingFrom = sfd::appendStart(m_fd, whole);
            return;
        } catch (const std::system_error&) {
        }
    }
    if (error == 0 && sfd::syncData(m_fd) != 0)
        error = errno;
    if (error != 0)
        fail(QStringLiteral("the data could not be written to the disk"), error, sfd::appendStart(m_fd, whole));
    recordFileOperation(FileOperation::SyncFile, m_path);
}

namespace savefile_detail {

// Writes `pieces` one after another through `fd`, at `offset` or, below 0, where the descriptor
// writes; `written` counts the bytes that went. Answers 0 or the errno that stopped it.
int writePieces(int fd, std::span<const QByteArrayView> pieces, qint64 offset, qint64& written)
{
    // A system call takes at most IOV_MAX pieces (1,024 here): a move of 10,000 records is some
    // twenty calls.
    const size_t most = static_cast<size_t>(std::max(16L, std::min(::sysconf(_SC_IOV_MAX), 1024L)));
    std::vector<iovec> iov;
    iov.reserve(std::min(most, pieces.size()));
    size_t next = 0;
    qsizetype doneInNext = 0;   // of pieces[next], written by the call before
    written = 0;
    for (;;) {
        iov.clear();
        for (size_t i = next; i < pieces.size() && iov.size() < most; ++i) {
            const qsizetype skip = i == next ? doneInNext : 0;
            if (pieces[i].size() > skip)
                iov.push_back({const_cast<char*>(pieces[i].data() + skip), static_cast<size_t>(pieces[i].size() - skip)});
        }
        if (iov.empty())
            return 0;
        const ssize_t n = offset < 0 ? ::writev(fd, iov.data(), static_cast<int>(iov.size()))
                                     : ::pwritev(fd, iov.data(), static_cast<int>(iov.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += n;
        if (offset >= 0)
            offset += n;
        for (qint64 left = n; left > 0 || (next < pieces.size() && pieces[next].size() == doneInNext);) {
            const qsizetype rest = pieces[next].size() - doneInNext;
            if (left >= rest) {
                left -= rest;
                ++next;
                doneInNext = 0;
            } else {
                doneInNext += static_cast<qsizetype>(left);
                left = 0;
            }
        }
    }
}

// From this size of body on, the head is worked out beside the body's write: below it a thread's
// start costs about what the checksum does.
constexpr qsizetype kHeadBesideFrom = qsizetype(1) << 20;

} // namespace savefile_detail

void AppendFile::appendHeaded(qsizetype headSize, const std::function<QByteArray()>& makeHead,
                              std::span<const QByteArrayView> body)
{
    settle();
    if (const int error = sfd::injected(SaveStep::Write))
        fail(QStringLiteral("the data could not be written"), error, -1);
    const auto checkedHead = [&makeHead, headSize] {
        QByteArray head = makeHead();
        if (head.size() != headSize)
            throw std::logic_error("an append's head is not the size it was given room for");
        return head;
    };
    qsizetype bodySize = 0;
    for (const QByteArrayView piece : body)
        bodySize += piece.size();
    qint64 written = 0;
    int error = 0;
    QByteArray head;
    bool wroteBeside = false;
    // The file's end is looked up for a large body only (a system call a small append need not make).
    const off_t end = bodySize >= sfd::kHeadBesideFrom ? ::lseek(m_fd, 0, SEEK_END) : -1;
    if (end >= 0) {
        // An O_APPEND descriptor writes at the end whatever the offset: it writes at its offsets
        // only without the flag, which is given back before anything else is written through it.
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags >= 0 && ::fcntl(m_fd, F_SETFL, flags & ~O_APPEND) == 0) {
            std::exception_ptr thrown;
            OwnThread beside;
            try {
                beside = OwnThread([&] {
                    try {
                        head = checkedHead();
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                });
            } catch (...) {
                // No thread (no memory for one either): the plain append below, its flag given back.
            }
            wroteBeside = beside.started();
            if (wroteBeside) {
                error = sfd::writePieces(m_fd, body, end + headSize, written);
                beside.waitUntilEnded();
                if (error == 0 && !thrown) {
                    const QByteArrayView headPiece[] = {head};
                    error = sfd::writePieces(m_fd, headPiece, end, written);
                }
            }
            ::fcntl(m_fd, F_SETFL, flags);
            if (thrown) {
                takeBack(end);
                std::rethrow_exception(thrown);
            }
            if (error != 0)
                fail(QStringLiteral("the data could not be written"), error, end);
            // Where an append through the flag leaves the descriptor (appendStart reads it).
            if (wroteBeside)
                ::lseek(m_fd, 0, SEEK_END);
        }
    }
    if (!wroteBeside) {
        head = checkedHead();
        std::vector<QByteArrayView> pieces;
        pieces.reserve(body.size() + 1);
        pieces.push_back(head);
        pieces.insert(pieces.end(), body.begin(), body.end());
        error = sfd::writePieces(m_fd, pieces, -1, written);
        if (error != 0)
            fail(QStringLiteral("the data could not be written"), error, sfd::appendStart(m_fd, written));
    }
    error = sfd::injected(SaveStep::SyncData);
    if (error == 0 && sfd::syncData(m_fd) != 0)
        error = errno;
    if (error != 0)
        fail(QStringLiteral("the data could not be written to the disk"), error, sfd::appendStart(m_fd, headSize + bodySize));
    recordFileOperation(FileOperation::SyncFile, m_path);
}

bool isLeftoverSaveFileName(const QString& fileName)
{
    const qsizetype mark = fileName.size() - sfd::kRandomLength - sfd::kTemporaryMark.size();
    if (mark <= 0 || !QStringView(fileName).sliced(mark).startsWith(sfd::kTemporaryMark))
        return false;
    const QStringView random = QStringView(fileName).sliced(mark + sfd::kTemporaryMark.size());
    return std::all_of(random.begin(), random.end(), sfd::isAsciiLetterOrDigit);
}

qsizetype longestFileNameIn(const QString& folder)
{
    const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return nameMax > 0 ? nameMax : 255;
}

int removeLeftoverSaveFiles(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isLeftoverSaveFileName(name) && QFile::remove(dir.filePath(name))) {
            recordFileOperation(FileOperation::Remove, dir.filePath(name));
            ++removed;
        }
    }
    return removed;
}

void makeLastingFolder(const QString& path)
{
    makeLastingFolders({path});
}

QStringList makeFoldersNotYetLasting(const QStringList& paths)
{
    QStringList made;
    try {
        for (const QString& path : paths) {
            const QString clean = QDir::cleanPath(QDir(path).absolutePath());
            if (QFileInfo(clean).isDir())
                continue;
            // Missing parents too, from the outermost down; each is made private as it is created.
            QStringList missing;
            for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
                missing.prepend(p);
                if (QFileInfo(p).path() == p)
                    break;
            }
            for (const QString& p : missing) {
                if (::mkdir(QFile::encodeName(p).constData(), 0700) == 0) {
                    recordFileOperation(FileOperation::MakeFolder, p);
                    made.append(p);
                } else if (const int error = errno; error != EEXIST) {
                    throw TableFileError(TableFileError::Kind::Unwritable, p,
                                         QStringLiteral("the folder could not be made (") + sfd::errorText(error)
                                             + QLatin1Char(')'));
                }
            }
            if (!QFileInfo(clean).isDir())
                throw TableFileError(TableFileError::Kind::Unwritable, clean,
                                     QStringLiteral("the folder could not be made"));
        }
    } catch (const TableFileError&) {
        removeMadeFolders(made);
        throw;
    }
    return made;
}

void makeFoldersLast(const QStringList& made)
{
    try {
        sfd::syncFoldersHolding(made);
    } catch (const TableFileError&) {
        // A level left behind unsynced would be found by the next call and taken as lasting: take
        // back what was made, so that the next call makes and syncs it again.
        removeMadeFolders(made);
        throw;
    }
}

void removeMadeFolders(const QStringList& made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
}

void makeLastingFolders(const QStringList& paths)
{
    // Every level made, outermost first for each folder; each folder that holds one is synced once
    // when all are made, side by side.
    makeFoldersLast(makeFoldersNotYetLasting(paths));
}

bool makePrivateFolder(const QString& path)
{
    try {
        makeLastingFolder(path);
        return true;
    } catch (const TableFileError&) {
        return false;
    }
}

bool leadsOutOf(const QString& path, const QString& root)
{
    const QString where = sfd::whereItLeads(path);
    const QString inside = sfd::whereItLeads(root);
    if (where.isEmpty() || inside.isEmpty())
        return true;
    return where != inside && !where.startsWith(inside.endsWith(QLatin1Char('/')) ? inside : inside + QLatin1Char('/'));
}

void setSaveStepFailureForTests(std::function<int(SaveStep)> failure)
{
    sfd::injectedFailure() = std::move(failure);
}

void setFileOperationRecorderForTests(std::function<void(FileOperation, const QString&)> recorder)
{
    sfd::recorder() = std::move(recorder);
}

void recordFileOperation(FileOperation operation, const QString& path)
{
    if (sfd::recorder())
        sfd::recorder()(operation, path);
}

FileStamp fileStamp(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace bm
