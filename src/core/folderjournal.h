#pragma once

#include "core/failure.h"
#include "platform/savefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace bm {

class PendingDigest;

class Grid;
struct TableData;

// The change journal of the folder files, \Data\folders.changes: a command that changed a few
// records of a large folder saves them by appending the changed rows to it and syncing it, instead
// of rewriting the folder file. Between checkpoints a folder's content is its file plus the parts
// of the journal that name it; at rest (after a checkpoint) the journal is gone and every folder
// file is byte for byte what a whole save writes. Nothing but the record store reads the journal.
//
// An entry is one command's save: a header line "BMCHG<TAB>2<TAB><payload bytes><TAB><SHA-256 of
// the payload, hex>" and the payload, then a line feed. The payload has a part per folder file the
// command changed (two for a status move: the records leave one and join the other in the same
// entry, so one append and one sync make both or neither): "F" with the file (relative to the
// application folder), the SHA-256 of the folder file's bytes the part extends (its content, which
// a copy of the data folder keeps, where its inode and time do not) and its stamp (device, inode,
// size, time written: the same file is known without hashing it), the column count, the key column
// and the rows' byte count; then its rows, in order: "D" position
// key (a row of the file removed), "R" position key line (a row replaced), "A" line (a row added at
// the end). Positions are rows of the file as the part's earlier rows left it; the key, the row's
// "Key" cell as the file writes it, is checked against the row found there. Before a file with
// parts is replaced by one that holds them (a checkpoint, a whole save), an entry "M" file digest
// stamp says so: the parts before it are in any later file. A file put in the place of one with
// parts is still theirs while it holds the same bytes (a copy of it put back), in a run as at a
// start; a file of other bytes is not. An entry whose length or checksum does not
// hold (the tail a kill cut short) ends what is read. Version 1 entries (the file by its device,
// inode, size and time written) are still read.
QString folderJournalPath();

// Saves the row changes (Grid::rowChanges) of each grid to its folder file `path` as one journal
// entry, synced before it answers true; the grids then count as holding their files unchanged. False
// when any of them can only be saved whole (nothing written then): the change is more than rows of
// the file as loaded, or the file is not the one the grid was loaded from or saved to, or it is
// smaller than the size from which a journal pays (below it a whole rewrite costs about what the
// sync of an append does). Also false when the append fails (the journal then ends as it did): the
// caller saves whole, which leaves the journal's parts for the file behind. A folder that has no
// file yet and only gains rows (the first records of a status) is given its file first, its key row
// alone, written and its folder synced before the entry names it; a change that then goes whole
// replaces that file as it would have written it.
bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids);
// Whether a change of these grids' folder files, made from here on by replacing, adding and removing
// rows, would go into the journal as journalFolderChanges saves it, as far as the grids say now (a
// change that grows past what rows can say still goes whole): for a command that prepares the
// whole save only where there will be one.
bool folderChangesMayJournal(const std::vector<std::pair<const Grid*, QString>>& grids);
// Rows added at the end of a folder file that no grid holds (a move into a folder not loaded):
// `rows` has the file's columns, its key row as row 0 and the added rows after it; `stamp` and
// `digest` name the file as it was read. Saved in the same entry as the grids' parts, through the
// journal only: false, nothing written, when it cannot be (the file changed since, or the append
// failed), and the caller does the change another way.
struct AddedRows {
    const Grid* rows = nullptr;
    QString path;
    FileStamp stamp;
    QByteArray digest;
};
bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids, const AddedRows& added);

// Brings a folder file up to date with its journal parts (the checkpoint: today's atomic rewrite,
// from a grid that holds the file and its parts, else from the file with its parts applied); then
// the parts no longer count, and the journal goes once no part of it counts. Nothing to do for a
// file without parts. Throws TableFileError.
void checkpointFolderFile(const QString& path);
// Every folder file with parts; one that fails leaves the others checkpointed (the first failure is thrown).
void checkpointFolderFiles();
// While one lives, a save through the journal that makes the folder file `path` due for its
// checkpoint (its parts past its share of the file) leaves it due, and it is checkpointed once, when
// the last one for it goes, if it is due still: a command that saves folder after folder, each moving
// records into the same small target (the paid folder of a payment run), rewrote that target at
// every other save. Meant for a file a record grid keeps holding meanwhile (the target), whose
// checkpoint is then a save of that grid; other files are checkpointed as they fall due, while the
// grid that saved them still holds them. Meanwhile the parts wait in the journal, as after a
// checkpoint that failed; the journal's cap still empties it at once. A checkpoint that fails at the
// end is left, as a due one always is, to the next one.
class CheckpointsAtEnd
{
public:
    explicit CheckpointsAtEnd(const QString& path);
    ~CheckpointsAtEnd();
    CheckpointsAtEnd(const CheckpointsAtEnd&) = delete;
    CheckpointsAtEnd& operator=(const CheckpointsAtEnd&) = delete;

private:
    QString m_path;
};
// Before a folder file whose parts wait in the journal is replaced by a file that holds them (the
// checkpoint, a whole save): a marker naming the file's digest is appended and synced, so that a
// start after the rename passes those parts over and a start before it still applies them. Before a
// whole save of a file whose parts a checkpoint took in, those are ended as noteFolderFileSuperseding
// ends them: the new bytes can be the very ones they extended. Throws TableFileError when it cannot
// be written: the file must then not be replaced.
void noteFolderFileReplacing(const QString& path);
// Before the store puts a file of another origin in place of a folder file whose parts it has taken
// in (an undo copy put back, a backup restored, a grid written whole by a change of several files):
// the parts the journal still holds for it are ended with a marker naming no file, so that a start
// before the journal goes never reads them as extending the file put in place, which may hold the
// very bytes they once extended. Parts set aside that no copy of the journal keeps are not ended:
// they stay for the start to keep aside. Throws TableFileError when it cannot be written: the file
// must then not be replaced.
void noteFolderFileSuperseding(const QString& path);
// Whether the journal holds parts for the file that are not in it yet.
bool folderFileHasJournal(const QString& path);
// What the journal holds for a folder file, as a mark that any other part for it changes (a part of
// any command, its checkpoint, the journal read again at a start or forgotten): what is known of the
// folder from its file (the same stamp) and the parts counted up to a mark holds while the mark is
// the same.
struct FolderJournalMark {
    quint64 generation = 0;   // of the program's reading of the journal
    qint64 bytes = 0;         // of the file's parts that count
    QByteArray digest;        // of the file they extend
    bool operator==(const FolderJournalMark&) const = default;
};
FolderJournalMark folderJournalMark(const QString& path);
// The SHA-256 of a folder file as the store last read or wrote it (a load, a checkpoint, a whole
// save), while the file keeps the stamp it had then; else empty.
QByteArray writtenFolderFileDigest(const QString& path);
// A folder file the store has just written whole (a whole save, a checkpoint, a store change): the
// SHA-256 of its bytes, kept with the file's stamp now, so that the next journaled save of it names
// the file without reading it again.
void noteFolderFileWritten(const QString& path, const QByteArray& sha256);
// A folder file the store has just read whole, unchanged while it was read (`read`: its stamp then):
// its digest, kept as noteFolderFileWritten keeps one, still being worked out: handed over, for a
// copy left behind would wait for the worker when it goes.
void noteFolderFileRead(const QString& path, const FileStamp& read, PendingDigest sha256);
// Whether a digest of the folder file as `stamp` names it is kept (a read or write of the same file
// before, finished or still being worked out): a reader of those bytes need not work it out again,
// and what is kept goes on naming the file.
bool folderFileDigestKept(const QString& path, const FileStamp& stamp);
// The digests of reads still being worked out waited for, and the blocks they were worked out from
// let go: called before a folder's read, so that the read may take the memory of the folder let go
// before it (each of them long done by then: a folder's paint takes longer).
void settleReadDigests();
// The path of a folder file as a reader from outside the record store may read it (a search, a
// report, the archiving, a backup, an undo copy): checkpointed first. A checkpoint that fails leaves
// the file as it was; the parts stay for the next one.
QString checkpointedPath(const QString& path);

// Loads a folder file that has parts into `grid` as the file with its parts applied, without
// writing the file (the checkpoint does that); the grid then holds the file as a load does. False,
// the grid untouched, when the file has no parts that count. Throws TableFileError (Unreadable for
// parts that do not fit it, and for a damaged file: it is not put aside while parts wait for it).
bool loadFolderFileWithJournal(Grid& grid, const QString& path);
// Loads a folder file into a grid as the store holds the folder: the file with the parts no
// checkpoint has written into it yet (a start's replay waiting for the idle one, or a full disk), so that the grid's next save or a checkpoint
// from it keeps them. The grid then holds the file row for row. Throws TableFileError (Unreadable when
// the parts do not fit the file).
void loadFolderFile(Grid& grid, const QString& path);
// loadFolderFile for the store's own grids, whose saves may go into the journal: the SHA-256 of a
// large file is worked out while the load reads it, so that the first journaled save after the load
// names the file by the bytes its rows came from without reading it again.
void loadFolderFileToSave(Grid& grid, const QString& path);
// The table of a folder file or an archive month for a reader from outside the record store that
// reads bytes (the report search, the sales gathering): the file as it is, or, while the journal holds
// parts of it (not checkpointed yet, or a checkpoint that cannot write on a full disk), the file with
// its parts applied, so that no saved change is missed.
// Throws like readTableFile, and TableFileError(Unreadable) when the parts do not fit the file.
TableData loadfolderforreport(const QString& path);
// A search's read of a folder file as the store holds the folder (loadFolderFile): its key row and
// the rows `keep` answers true for, the others passed over unparsed; `rows` counts the rows kept.
// The journal's parts are applied in memory and nothing is written. Throws TableFileError.
TableData readFolderFileRows(const QString& path, const std::function<bool(QByteArrayView line)>& keep);

// The records of a folder as the store holds it: the rows its file's first line counts, with the
// rows the journal's parts that count add and remove, less the key row. Nothing is written, and
// nothing but the file's first line read, unless this run's own saves added parts since the parts
// were last counted (the journal is then read once). Throws TableFileError.
int folderFileRecordCount(const QString& path);

// What the start-up's replay of a journal left by a stopped program did.
struct FolderJournalRecovery {
    QStringList files;   // folder files whose parts were replayed (held in memory until the checkpoint; a
                         // folder that only gains rows, until its first load or the checkpoint)
    bool damagedTail = false;
    QString keptAs;      // a journal whose parts did not fit their files, kept aside unapplied
    std::vector<Failure> told;   // what the seller must be told, in order: the start shows it
};
// Replays the journal: each folder file's parts that count are applied in memory, where the loads
// find them, and the checkpoint at idle (or for the first reader from outside the store) writes the
// files; the journal stays until then, and a journal with no part that counts is removed. A damaged
// tail is ignored from the first entry that does not hold (and cut off), and the seller told once.
// A journal whose rows do not fit their files (a position past the end, another key there), or
// whose parts extend another file than the folder's (by its digest) with no later marker saying it
// was replaced, is kept aside as "<journal>.damaged-<date>" and the seller told; no file is changed
// then. A folder whose parts only add rows (a move's target) is not read by the start, only its
// columns checked: the load that first wants it, or the checkpoint, applies them.
FolderJournalRecovery recoverFolderJournal();

// At idle: every folder file with parts is checkpointed a few seconds after the last append, when
// no store operation runs. Called after each append; the checkpoint itself never tells the seller
// (a failure leaves the parts for the next).
void scheduleIdleCheckpoint();
// What the program held of the journal in memory goes (a start; its file stays).
void resetFolderJournal();

// Tests: the size of folder file from which changes are journaled (default 512 KiB), and the probe
// that runs before each checkpoint's write of a folder file and before each append.
void setFolderJournalMinimumForTests(qint64 bytes);
enum class JournalStep { Append, Checkpoint, Remove };
void setFolderJournalProbe(std::function<void(JournalStep)> probe);

} // namespace bm
