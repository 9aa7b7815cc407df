#pragma once

#include "core/busyscope.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

class Grid;
class WrittenFileDigests;

// What a transaction's commit or the recovery of an interrupted one could not do.
class StoreTransactionError : public std::runtime_error
{
public:
    explicit StoreTransactionError(const QString& message);
    // One sentence for the seller.
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A change of records that spans several folder files (a status move; invoices, payments, the
// archive and network imports later), made completely or not at all.
//
//     RecordStoreTransaction move(QStringLiteral("status move"));   // refused while another runs
//     move.enlist(togrid(), targetPath);      // the folder that receives the records
//     move.enlist(fromgrid(), shownPath);     // the shown folder they leave
//     ...copy the rows into togrid, remove them from fromgrid...
//     move.commit();                          // both files, or neither
//
// enlist() takes a snapshot of the grid (its rows share their bytes with the grid, so only the rows
// the change touches are ever copied) and holds the grid's views back until the transaction ends,
// so they hear of the change once. commit() writes every enlisted grid to its file: each new file is
// staged next to its folder file, a journal in \Data names them, and only then are the folder files
// switched, receivers (grids that gained records) first. A program killed at any point is put
// right by recoverStoreTransaction() at the next start: before the journal says "commit", the old
// files stand; after it, the change is finished. When anything fails, every grid and every file is
// as it was before, and the error is thrown (TableFileError for a file that could not be written,
// StoreTransactionError otherwise). Destroyed without commit(), it rolls the grids back.
class RecordStoreTransaction
{
public:
    // Throws StoreBusyError when another store operation runs (see StoreOperation).
    explicit RecordStoreTransaction(const QString& name);
    ~RecordStoreTransaction();
    RecordStoreTransaction(const RecordStoreTransaction&) = delete;
    RecordStoreTransaction& operator=(const RecordStoreTransaction&) = delete;

    // The grid holds the records of the folder file `path`, a file directly in the \Data folder.
    // Throws std::invalid_argument for a grid or a file enlisted twice, or any other file (the
    // recovery acts on nothing else), and StoreTransactionError for a grid whose folder was not loaded whole
    // (gridloadedwhole), which is never written.
    void enlist(Grid& grid, const QString& path);
    // A whole file that changes with the grids (a listing that follows its inventory record), its
    // new content written now by `write` to the name it is staged under (stagedFilePath), with the
    // permissions of the file it replaces; commit() switches it together with the grids' files, and
    // a rollback or a failed commit removes it. `path` is a file directly in \Data or \Post\Data,
    // or an archive month file \Archive\<four-digit year>\<Mmm>_Archive.dat (its year folder made
    // by the caller), not an enlisted grid's; a file staged again takes the newer content. Throws
    // what `write` throws (the file is then not part of the change, and an earlier content staged
    // for it is gone too) and std::invalid_argument for any other file.
    void stageFile(const QString& path, const std::function<void(const QString& staged)>& write);
    // The same for a new content given as bytes, written now without a sync of its own: commit()
    // brings every file staged so to the disk together (each file synced, then each folder of theirs
    // once, side by side) before its commit point, and the renames after it each folder once; it
    // takes a new file's SHA-256 from the bytes. For changes of many files (the
    // month files of an archiving), where a sync for each would cost more than all the writing.
    void stageBytes(const QString& path, const QByteArray& bytes);
    // The same for a table's file and for a copy of the file `source`, each written a piece at a
    // time, never whole in memory: the months of an archiving, the few files a network import
    // switches in with its folders, the copies of a backup. A table's file that is new (no file
    // at `path` yet) is hashed behind the writing, on one thread for the whole change
    // (WrittenFileDigests), which commit() waits for only once the staged files are synced,
    // right before its commit point; one that replaces a file is not hashed (the journal names
    // only new files by their digest).
    void stageTable(const QString& path, const Grid& grid);
    void stageCopy(const QString& path, const QString& source);
    // A file of the same folders that goes with the change: commit() removes it with the others
    // (a file that is gone by then is passed over).
    void stageRemoval(const QString& path);
    void commit();
    // Ends the transaction keeping the grids as they are, writing nothing: the change was saved by
    // other means (the folders' change journal, folderjournal.h), completely or not at all.
    void keep();
    // The grids back as they were when enlisted; no file is written. Also what the destructor does.
    void rollback();

private:
    struct Member;
    struct StagedFile {
        QString path;
        QString relativePath;
        QByteArray sha256; // hex, of bytes staged by stageBytes; empty otherwise
        bool unsynced = false;
        bool remove = false;
        std::optional<std::size_t> digestBehind = {}; // its number in m_digests
    };
    // `path` relative to the application folder, refused as stageFile says.
    QString stagedRelative(const QString& path) const;
    void stage(const QString& path, const std::function<void(const QString& staged)>& write, const QByteArray& sha256,
               bool unsynced, const std::optional<std::size_t>& digestBehind = std::nullopt);
    void restoreGrids();
    void discardStagedFiles();
    void release();

    StoreOperation m_operation;
    std::vector<std::unique_ptr<Member>> m_members;
    std::vector<StagedFile> m_staged;
    // The staged tables' digests, worked out behind the writing; gone (its thread stopped) before
    // the staged files are discarded.
    std::unique_ptr<WrittenFileDigests> m_digests;
    bool m_finished = false;
};

// Whole files of \Data replaced or removed together, completely or not at all, through the same
// journal as RecordStoreTransaction (the undo copies of a refresh and the undo itself):
//
//     DataFileSet restore(QStringLiteral("undoing the refresh"));
//     restore.write(currentPath, undoBytes);   // new content, staged beside the file
//     restore.remove(endedPath);               // a file the refresh made from nothing goes
//     restore.commit();                        // all of them, or none
//
// A program killed at any point is put right by recoverStoreTransaction() at the next start.
class DataFileSet
{
public:
    // Throws StoreBusyError when another store operation runs (see StoreOperation).
    explicit DataFileSet(const QString& name);
    ~DataFileSet();
    DataFileSet(const DataFileSet&) = delete;
    DataFileSet& operator=(const DataFileSet&) = delete;

    // `path` is a file directly in the \Data folder, named once (std::invalid_argument otherwise).
    void write(const QString& path, const QByteArray& bytes);
    // Gives `path` the content `source` has when the change is committed: as a second name of the
    // source's file (a hard link; the store replaces data files by renaming and never writes one in
    // place, so the content stays), else, where the file system has no such names, copied a piece
    // at a time, never whole in memory. A source that cannot be read then fails the commit with
    // TableFileError(Unreadable) naming it.
    void copy(const QString& path, const QString& source);
    void remove(const QString& path);
    // Throws TableFileError for a file that could not be written, StoreTransactionError otherwise;
    // every file is then as it was (or is put back by the next start, as the message says).
    void commit();

private:
    struct Member;
    void add(Member member);

    StoreOperation m_operation;
    std::vector<Member> m_members;
};

// The journal, \Data\store.journal: a table file naming each file of the change (relative to the
// application folder), whether it existed before, for a file the change creates the SHA-256 of its
// staged new content, and whether the change removes the file instead of writing it; its first row
// names the store operation in its last cell (empty in journals of earlier versions).
enum class JournalState { Prepare, Commit, Undo };
struct JournalFile {
    QString path; // relative to the application folder, '/' between parts: "Data/<file>",
                  // "Post/Data/<file>", "Archive/<yyyy>/<Mmm>_Archive.dat" or a backup's copy
                  // ("Backup/<file>", "Backup/Archive/<year>/<file>", "Post/Backup/<file>",
                  // "Post/Export/Backup/<file>", "Safe/<file>"), nothing else
    bool existed = false;
    QByteArray sha256; // hex, of the staged content of a file that did not exist; empty otherwise
    bool removed = false; // the change removes the file (it existed); nothing is staged for it
    bool operator==(const JournalFile&) const = default;
};
struct StoreJournal {
    JournalState state = JournalState::Prepare;
    std::vector<JournalFile> files;
    QString change = {}; // the store operation that made it ("backing up the data"); empty in older journals
    bool operator==(const StoreJournal&) const = default;
};

QString storeJournalPath();
// The staged new content of a folder file, and the old content kept while the files are switched.
QString stagedFilePath(const QString& path);
QString keptFilePath(const QString& path);
// Atomic; throws TableFileError.
void writeStoreJournal(const StoreJournal& journal);
// No journal: empty. Throws TableFileError(Damaged) for a file that is not a whole journal.
std::optional<StoreJournal> readStoreJournal();

// What the start-up's recovery did.
struct StoreRecovery {
    enum class Outcome { Nothing, Finished, Undone, KeptAside };
    Outcome outcome = Outcome::Nothing;
    QStringList files; // the folder files put right (full paths)
    QString keptAs;    // KeptAside: where the unreadable journal went
    QString change;    // the journal's store operation, when it names one
    QStringList lost;  // past the commit point: new files neither staged nor in place (relative paths)
};
// Finishes or undoes a change that a killed program left half done, so that every record is in
// exactly one folder; the start-up runs it before any folder is loaded. A journal that cannot be
// read is kept aside (it is never acted on half-understood). A change past its commit point whose
// new file was lost from the disk (with the folder made for it, which a power cut did not keep) is
// undone while every old content is still there (the journal saying "undo" first, so that a start
// stopped midway undoes the rest), else finished without it; `lost` names the file. A year folder
// of \Archive emptied of a new month by an undo or a discard goes.
// The journal's removal is synced. Then, with no journal left, the staged files of a change that
// never reached its journal (staged ahead by stageFile) are removed from \Data, \Post\Data and
// the archive's year folders. Throws StoreTransactionError when a file cannot be put right (the
// journal then stays for the next start).
StoreRecovery recoverStoreTransaction();
// What the seller is told after a recovery that met a lost file (one sentence or two naming it and
// what became of the change); empty when there is nothing to tell.
QString storeRecoveryText(const StoreRecovery& recovery);

// Tests: the probe runs before each step of every commit (index: the file, in commit order, or -1),
// and before each file staged ahead by RecordStoreTransaction::stageFile (Stage, -1), so a test can
// make a step fail or stop the program there.
enum class CommitStep { Journal, Stage, CommitPoint, Keep, Switch, Cleanup, Done };
void setCommitProbe(std::function<void(CommitStep step, int index)> probe);

} // namespace bm
