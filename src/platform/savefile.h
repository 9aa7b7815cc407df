#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <span>

namespace bm {

// One atomic save: the bytes go to a temporary file beside the target, which is synced to the disk,
// closed and only then renamed over the target; the folder is synced after the rename so that the
// new name survives a power cut too. Any failed step deletes the temporary file and throws
// TableFileError(Unwritable) naming the target: the old file is then untouched, and a save is never
// reported as done unless every step succeeded. A target that is a symbolic link stays one: the
// file it points to is the one replaced. The new file has the old one's permissions, with its
// owner's read added.
//
// The temporary name is the target's name, ".bmsave-" and six random ASCII letters and digits (see
// isLeftoverSaveFileName), the target's name shortened where the folder's longest name would not
// take all that: a save killed before its rename leaves such a file, and removeLeftoverSaveFiles
// clears them at start-up without ever touching a file a person named.
class SaveFile
{
public:
    // Creates the temporary file; throws TableFileError(Unwritable).
    explicit SaveFile(const QString& path);
    // Without a commit, the temporary file is deleted and the target stays as it was.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Appends bytes; throws TableFileError(Unwritable). Each few megabytes are handed to the disk
    // at once, so that the sync of the commit finds most of the file already written.
    void write(const char* data, qsizetype size);
    // Sync, close, rename, sync the folder; throws TableFileError(Unwritable). `onceSynced`, when
    // given, runs after the data's sync and before the rename (work that ends while the disk syncs,
    // such as a digest of the bytes): what it throws leaves the old file, as a failed sync does.
    // The blocks of a large file replaced are freed by a thread nobody waits for, after the folder's
    // sync (runUnwaited, ownthread.h: a fork waits for it with waitForUnwaitedThreads), a few
    // megabytes at a time as removeFreeingLater frees them.
    void commit(const std::function<void()>& onceSynced = {});

    const QString& path() const { return m_path; }
    const QString& temporaryPath() const { return m_tempPath; }

private:
    [[noreturn]] void fail(const QString& what, int error);
    void discard();

    QString m_path;
    QString m_target;   // the file m_path names through its symbolic links
    QString m_tempPath;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_handedToDisk = 0;
};

// A file that grows by appends, each on the disk before append() returns unless it asks to go with
// the next or beside the caller: a journal whose lines must outlive a kill or a power cut of the program that writes
// them. A file it creates has its folder synced at once, so that the name lasts too. An append that
// fails takes back what it wrote: the file never ends in part of one. The SaveStep failures of tests
// apply to its Write and SyncData.
class AppendFile
{
public:
    // Opens the file for appending, creating it when it is not there; throws TableFileError(Unwritable).
    explicit AppendFile(const QString& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // How an append reaches the disk: synced before append() returns, or with the next append that
    // is (the page cache keeps it through a kill of the program, a power cut before then may not),
    // or Beside: written now and synced on a thread of its own while the caller goes on, and on
    // the disk before the next append() or settle() returns (the object's end waits for it too).
    enum class Sync { Now, WithNext, Beside };
    // The bytes written (and synced); throws TableFileError(Unwritable), the file then ending where
    // it ended before. A sync running beside is waited for first: when it failed, this append
    // writes nothing and throws, the file ending where it ended before the append synced beside.
    void append(const char* data, qsizetype size, Sync sync = Sync::Now);
    // Appends a head of `headSize` bytes and the `body` pieces after it as one append, synced before
    // it returns, where the head is worked out from the body (a checksum of it) by `makeHead`. The
    // pieces are written from where they lie, not copied into one buffer first. A large body is
    // written past the room left for the head while `makeHead` runs on a thread of its own, and the
    // head goes into its room after: a kill in between leaves the room zeros, a head that does not
    // hold, as an append cut short leaves one. Throws as append() does, and what `makeHead` throws
    // (std::logic_error when its head is not headSize bytes), the file then ending where it ended.
    // `makeHead` must only read the body.
    void appendHeaded(qsizetype headSize, const std::function<QByteArray()>& makeHead, std::span<const QByteArrayView> body);
    // Waits for a sync running beside; throws as append() does when it failed.
    void settle();

private:
    [[noreturn]] void fail(const QString& what, int error, qint64 size);
    // Takes back what an append wrote from `size` on (the file's end before it), synced.
    void takeBack(qint64 size);

    QString m_path;
    int m_fd = -1;
    // Waits for the sync running beside; answers its errno, 0 when it succeeded or none ran.
    int besideSyncEnded();

    // The thread that syncs the appends made Beside: started by the first and kept until the file
    // closes, each sync handed to it, where a thread started for each cost the caller about as much
    // as the append's own write and began the sync a tenth of a millisecond later.
    struct Syncer;
    std::unique_ptr<Syncer> m_syncer;
    // A sync running beside (or the failure a test put in its place, m_syncInjected) and where the
    // file ended before the append it syncs.
    bool m_syncing = false;
    int m_syncInjected = 0;
    qint64 m_syncingFrom = 0;
};

// True for a name the temporary files of SaveFile have: "<name>.bmsave-XXXXXX", XXXXXX six ASCII
// letters and digits.
bool isLeftoverSaveFileName(const QString& fileName);
// Deletes the files of `folder` (not of its sub-folders) that a save interrupted before its rename
// left behind; answers how many were deleted.
int removeLeftoverSaveFiles(const QString& folder);

// The longest file name, in bytes of its encoded form, that `folder` can hold (255 where the file
// system does not say).
qsizetype longestFileNameIn(const QString& folder);

// Syncs a folder to the disk, so that the renames and removals made in it last through a power cut
// (a save does this itself; a change that renames files of its own does it before it counts as
// done). The SyncFolder step of tests applies. Throws TableFileError(Unwritable) naming the folder.
void syncFolder(const QString& folder);

// Removes a file's name at once and frees its blocks later, on a thread of its own that closes the
// last handle: the last name of a large file (a whole folder of a million records) takes longer to
// free than the rest of a commit, and nothing waits for it (runUnwaited, ownthread.h: a fork waits
// for it with waitForUnwaitedThreads). A kill before the close leaves no name
// behind; the file system frees an unnamed file itself. A name that cannot be removed is left.
// A large file left without any name is freed a few megabytes at a time, cut from its end, each
// step once no sync of this program has run for a few milliseconds (while it keeps syncing, one step
// in 50 ms): the file system holds every sync made while blocks are
// freed until the freeing ends, a whole folder file's for tens of milliseconds. Only a file open
// nowhere else is cut: before each step the thread looks for another descriptor of it in this
// program (/proc/self/fd) and asks the kernel for a lease, which it grants only for a file no
// other process opened or mapped either (a lease broken meanwhile sends SIGIO, which the program
// then handles by doing nothing). Held elsewhere, with another name, or where leases are not
// given, the file is closed whole, as every holder still reads all of it.
void removeFreeingLater(const QString& path);

// Many files written together and synced together (the months of an archiving): `writeFileUnsynced`
// writes the whole of a file, created or truncated, without waiting for the disk (its bytes are
// started on their way there, so the disk works while the next file is made), and `syncWrittenFiles`
// then brings each file's bytes to the disk and after them each folder that holds one, once (their
// names), the syncs of each kind side by side on a few threads, so that the file system's journal
// commits them together rather than the disk being waited for once a file. Nothing may rely on such
// a file (a journal naming it, a rename over a file that counts) before that. Both throw
// TableFileError(Unwritable) naming the file (or the folder); the Write, SyncData and SyncFolder
// steps of tests apply, and the syncs are recorded as SyncFile and SyncFolder.
void writeFileUnsynced(const QString& path, const QByteArray& bytes);
// The same with the bytes handed over a piece at a time: `produce` gives each piece to the function
// it is called with (a folder file or a copy written without ever being whole in memory).
using WritePiece = std::function<void(const char* data, qsizetype size)>;
void writeFileUnsynced(const QString& path, const std::function<void(const WritePiece& put)>& produce);
void syncWrittenFiles(const QStringList& paths);
// Each of the folders synced (its names on the disk), side by side as above; throws
// TableFileError(Unwritable) naming the first folder that failed, after trying every one.
void syncFoldersTogether(const QStringList& folders);

// What tells a file's content apart on disk without reading it: the file the name leads to (device
// and inode), its size and when it was last written, to the nanosecond. Every save renames a new
// file over the old one, so any save, ours or another program's, gives another stamp. An absent
// file has the stamp of absence.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const QString& path);

// Creates `path` and its missing parents readable and writable by this user alone (0700), and
// syncs the folder that holds each one it made: a new folder's name lasts through a power cut only
// once its parent is on the disk, and a file saved in it, or a journal naming one, must not outlive
// the folder. A folder that exists already keeps its permissions and is not synced. Throws
// TableFileError(Unwritable) naming the folder that could not be made or brought to the disk; the
// levels it made are then removed again, so a later call makes and syncs them anew.
void makeLastingFolder(const QString& path);
// The same for several folders at once: every missing level of each made first, then each folder
// that holds a new one synced once, side by side, where one after the other would wait for the disk
// once a folder. On a failure every level it made is removed again.
void makeLastingFolders(const QStringList& paths);
// makeLastingFolder, answering whether the folder exists afterwards with every level it made on the
// disk.
bool makePrivateFolder(const QString& path);
// The two halves of makeLastingFolders, for folders made one by one while other work goes on and
// brought to the disk together once before anything that names them (the year folders of an
// archiving): every missing level of each folder made (private, outermost first), nothing synced,
// the levels made answered in that order (on a failure those made are removed again and
// TableFileError thrown); then each folder holding one of them synced once (on a failure every one
// of them removed again).
QStringList makeFoldersNotYetLasting(const QStringList& paths);
void makeFoldersLast(const QStringList& made);
// Removes the folders one of the calls above made, innermost first, each only if it is empty.
void removeMadeFolders(const QStringList& made);

// Whether `path`, its symbolic links followed, lies outside `root` (followed too): a walk that
// removes or writes what it finds never goes through such a link. An absent path is inside when
// its nearest existing parent is.
bool leadsOutOf(const QString& path, const QString& root);

// The disk steps of a save that tests make fail. Write is each write of the temporary file.
enum class SaveStep { Write, SyncData, Close, Rename, SyncFolder };
// For tests: asked before each step of every save; a non-zero answer is an errno the step fails
// with (the step is not done, except that a file is still closed). An empty function: no failures.
void setSaveStepFailureForTests(std::function<int(SaveStep)> failure);

// For tests: the operations that decide what a power cut keeps, in the order they are done, each
// with the path it acts on: a folder made, a folder or a file synced (the file by the name it is
// written under), a file renamed (its new name) or
// removed. Saves, folders made here and the store's switches and removals tell it
// (`recordFileOperation`); an empty function records nothing.
enum class FileOperation { MakeFolder, SyncFolder, SyncFile, Rename, Remove };
void setFileOperationRecorderForTests(std::function<void(FileOperation, const QString& path)> recorder);
void recordFileOperation(FileOperation operation, const QString& path);

} // namespace bm
