#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

class Grid;
class RecordStoreTransaction;
class TableFileError;

// Status folders on disk: \Data\<safe status name>.dat, one table file per folder holding the key
// row and one record per row. A folder is loaded and saved whole, into fromgrid (the shown folder,
// `currentfolderkey`) or togrid (any other folder). Folder keys are "ST-" followed by the status.

// The status name of a folder key: the key without its first three characters.
QString statusnameofkey(const QString& folderKey);

// Whether `status` may name a status folder. Refused: a name whose folder file would be one of the
// program's own files in \Data (the key counter, the invoice counter, the undo copies...) or whose
// column layout file would be another grid's, an empty name, and a name whose folder file would be
// the file of another status in `existingStatuses` (the same safe name, letter case ignored).
// *why gets one sentence for the seller.
bool statusnameallowed(const QString& status, const QStringList& existingStatuses, QString* why);

// The folder file of a folder key, found ignoring letter case when it exists under another case.
// Empty, with the reason in *why, when the status name is refused. The file is brought up to date
// with the store's change journal first (checkpointedPath, folderjournal.h): every reader of a
// folder file from outside the store finds it through here.
QString folderfilepath(const QString& folderKey, QString* why = nullptr);

// The same file without the checkpoint, for a reader that applies the journal's parts in memory
// (loadFolderFile, folderjournal.h) and so writes nothing: a search reads folders, it never saves them.
QString storedfolderfile(const QString& folderKey, QString* why = nullptr);

// Writes a grid whole to its folder file (a read-only file is made writable first, so that the
// save replaces it); throws TableFileError.
void saveGridToFolderFile(const Grid& grid, const QString& path);
// The folder file with `lines` (rows as the file writes them) added after its rows, written as
// saveGridToFolderFile writes but from the file's own bytes, which are not parsed; answers the
// SHA-256 of the new file. Throws TableFileError (Damaged when the file does not have `cols` columns).
QByteArray saveFolderFileAddingRows(const QString& path, int cols, const std::vector<QByteArrayView>& lines);

// A folder is its file: two folder keys name one folder when their files are one, compared ignoring
// letter case as files are looked up. Statuses such as "Paid" and "paid", or "Paid Out" and
// "Paid_Out", are twins of this kind. False when either status name is refused.
bool samefolderfile(const QString& folderKeyA, const QString& folderKeyB);

// Whether the grid's last folder load (loadfolder, loadtogrid) read its file whole, or it has not
// been loaded from a file at all. A grid that was not loaded whole refuses new rows and is never
// saved until a later load succeeds.
bool gridloadedwhole(const Grid& grid);

// Each answers true when the grid and the folder file agree afterwards. Each is a store operation
// (busyscope.h): called through a yield of another one (a click handled while a folder is saved) it
// does nothing and answers false. On failure the seller has
// been told; the transfer list is emptied and the invoice window closed. A folder that could not be
// loaded whole (unreadable, or a refused status name) leaves its grid empty and refusing new rows,
// and every save of that grid fails with a message ("Error Saving Data") whatever folder it names,
// until a later load of that grid succeeds.
// A damaged folder file is kept aside as "<file>.damaged-<mmm-dd-yyyy>" (plus "-2", "-3"... when
// taken), the seller is told, and the folder starts empty; that load answers true.
// A save that writes the folder's file whole lets the events run once before it writes (the
// window repaints); one that goes to the change journal lets none run.
bool savefolder(QString folderKey);
// The same, for a switch to another folder, each folder of a search's walk and the close: a shown
// folder that holds its file unchanged since it was loaded or last saved (Grid::holdsUnchanged, the
// file itself still the one it was then) is neither written nor synced again; its count is shown
// and its column layout saved (when it changed) as savefolder does. Every other case is savefolder's.
bool saveFolderIfChanged(QString folderKey);
// The same for a caller that tells the seller itself (an invoice run asks whether to go on): a failed
// save shows nothing and closes no window, and `why` gets its sentence.
bool saveFolderIfChanged(const QString& folderKey, QString& why);
// loadfolder lets the events run once the file is read (the folder drawn, the status line counting
// it), and again after the default sort when the settings set one that the folder has a column for.
bool loadfolder(QString folderKey);
// The forms for a command that tells the seller itself (docs/architecture.md, "The work tells, the
// window shows"): the same operation, the transfer list emptied and the invoice window closed on a
// failure as above, and what the seller must be told put into `told` instead of a box: the failure,
// or, on a load that went on, the damaged file kept aside. A folder file that could not be read
// carries the backup's restore as its offer (Failure::Offer::RestoreBackup). Called through a yield
// of another store operation, each answers false and `told` stays empty.
bool savefolder(const QString& folderKey, std::optional<Failure>& told);
bool saveFolderIfChanged(const QString& folderKey, std::optional<Failure>& told);
bool loadfolder(const QString& folderKey, std::optional<Failure>& told);
// loadfolder(key, told) for the start, which shows "Current & Recent" in a window not yet shown: the
// refresh's item index and the kept counts (bid totals, manually added items) are left to
// prepareShownFolderLookups, which the window calls once it has painted the folder, so that the
// seller sees the records before they are prepared. A look that comes first builds what it needs.
bool loadShownFolderAtStart(const QString& folderKey, std::optional<Failure>& told);
// Begins reading "Current & Recent" of the application folder on a thread of its own, for the
// start's load of it to take when the start's steps before it left the file as it was
// (folderreadahead.h): called as the program and its window are made, before the start's steps.
void readShownFolderAheadOfStart();
// Prepares what loadShownFolderAtStart left: the shown folder's item index built and its counts
// started on their threads. Does nothing when a later load came between (it prepared its own); while
// another operation runs (busyscope.h, isBusy) it leaves them to their first look.
void prepareShownFolderLookups();
// loadfolder(key, told) for a command that ends with the load (the seller's switch to a folder): the
// folder is drawn once, when the command returns to the events, not once read and again on the
// return (a paint of the whole window each, tens of milliseconds where the window holds a browser).
// It lets the events run only before a default sort, so that the seller sees the rows while a large
// folder sorts.
bool loadFolderDrawnOnReturn(const QString& folderKey, std::optional<Failure>& told);
bool loadtogrid(const QString& folderKey, std::optional<Failure>& told);
bool savetogrid(const QString& folderKey, std::optional<Failure>& told);
// loadfolder for a command that shows the folder only once it has worked on it (each folder of a
// search's walk): the load lets no event run, so the folder is not drawn before its sort and again
// after it. A folder shown `inPassing` (one the walk passes through) skips the refresh's item index,
// built at its first look-up should one come before the next load; the file's digest is worked out
// beside the load as always (the invoice window opened over the folder saves it).
// The shown folder kept aside while a command shows others in its place (a search's walk), to be
// shown again without reading its file: its rows share the grid's bytes, and the rows selected and
// the refresh's item index go with them, so that the folder comes back as the command left it. It
// holds nothing unless the shown grid holds its folder's file unchanged (loaded whole, and saved or
// as loaded).
struct TableData;
struct HeldFolder {
    struct Rows;
    std::shared_ptr<Rows> rows;
};
HeldFolder holdshownfolder();
// A folder read from its file as its load would read it now (the file with the change journal's
// parts applied in memory; nothing written; the digest of a file without parts kept as a load keeps it), held to be shown without reading the file
// again: a search's walk reads each folder once, looks at its rows, and shows it only when they hold
// a match. Holds nothing when the file is missing, cannot be read or is damaged: its load then tells.
HeldFolder holdFolderFromFile(const QString& folderKey);
// holdFolderFromFile for a command that wants a folder only when its rows hold something (a search's
// walk), its file opened once: each row's line, the key row first, goes to `eachRow` as the file is
// read (valid only during the call), which answers false once the folder is wanted; the file is then
// read on whole, what was looked at kept (but what the look let go, readTableFileIfWanted), and held. When
// every row went by without that answer, `wantedAtEnd` decides. A file the change journal extends is
// read whole first, with its parts, and its rows then looked at alike. A folder not wanted is not held
// (nor its file's digest worked out). A file that cannot be read or is damaged, or a status name
// refused, counts as wanted with nothing held: its load tells. A folder never saved is not wanted.
struct WantedFolder {
    bool wanted = false;
    HeldFolder rows;
};
WantedFolder holdFolderFromFileIfWanted(const QString& folderKey, const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                        const std::function<bool()>& wantedAtEnd);
// The rows a HeldFolder holds (the key row first), or nothing.
const TableData* heldFolderRows(const HeldFolder& held);
// Lets go of the shown folder's rows (fromgrid emptied, its columns kept), so that the folder read
// next can take their memory, for a command that shows another folder after it and lets no event
// run in between (a search's walk): the folder must be saved first.
void releaseShownRows();
// loadfolderwithoutyielding, the folder's rows taken from `held` instead of its file when it holds
// that folder and neither its file nor its parts in the change journal were written since (parts of
// other folders may have been): the folder is then as its file and journal hold it, its held rows
// selected again (moved with their rows by the default sort), and everything else goes as a load of
// the file goes (`inPassing` as above), but for the item index of held rows that the load left as
// they were, which is taken back rather than read again. Held rows no one else holds are taken, not
// copied.
bool loadfolderwithoutyielding(const QString& folderKey, bool inPassing = false);
bool loadfolderwithoutyielding(const QString& folderKey, HeldFolder held, bool inPassing = false);
// The same, telling the caller as loadfolder(key, told) does.
bool loadfolderwithoutyielding(const QString& folderKey, std::optional<Failure>& told, bool inPassing = false);
bool loadfolderwithoutyielding(const QString& folderKey, HeldFolder held, std::optional<Failure>& told,
                               bool inPassing = false);
bool savetogrid(QString folderKey);
// A grid that holds the folder already (holdsfolder) is not read again.
bool loadtogrid(QString folderKey);
// The same into any grid (a change that fills several folders at once). A folder that cannot be read
// offers the restore of the backup only with `offerRestore`: never while a change is under way.
bool loadfolderinto(Grid& grid, const QString& folderKey, bool offerRestore = false);
bool loadfolderinto(Grid& grid, const QString& folderKey, std::optional<Failure>& told, bool offerRestore = false);
// Whether the grid holds the folder as a load of it would read it now: loaded whole from its file
// (with every change the store saved of it since) or saved to it, unchanged since, and its rows in
// the file's order. A reader of the folder's records may read such a grid instead of the file.
bool holdsfolder(const Grid& grid, const QString& folderKey);

// Copies the 56 cells of fromgrid's sourceRow into togrid's targetRow, each by its column key;
// "Item #" loses its surrounding spaces. A key that either grid lacks, or a row outside a grid's
// records, copies nothing, shows "Error Transfering Data. Transfer Incomplete" and answers false;
// the form with `told` puts that box there instead.
bool copyrecordrow(int targetRow, int sourceRow);
bool copyrecordrow(int targetRow, int sourceRow, std::optional<Failure>& told);

// copyrecordrow for many records between the same two grids: the columns are matched by key once,
// and each record is copied as bytes into one new row block.
class RecordRowCopy
{
public:
    RecordRowCopy(const Grid& from, Grid& to);
    // Empty when both grids have every record column; else the sentence copyrecordrow shows.
    const QString& problem() const { return m_problem; }
    // copyrecordrow's copy, for rows the caller knows are records of both grids.
    void copy(int targetRow, int sourceRow) const;

private:
    const Grid& m_from;
    Grid& m_to;
    std::vector<int> m_sourceOf;   // per target column: the source column of its key, or -1
    int m_itemTarget = -1;
    bool m_sameColumns = false; // every column of both a record column, in the same place
    QString m_problem;
};

// A change of several folders at once, as one store transaction (storetransaction.h): enlist the
// loaded grids with their folder keys, change the grids, then commit. enlist refuses, with the
// message of a failed save, a grid that was not loaded whole or a refused status name. commit
// writes every file or none. After it each folder's node shows its new count, and the shown
// folder's column layout is saved, as savefolder does. On failure the seller is told as for a
// failed save ("Error Saving Data", the transfer list emptied, the invoice window closed), the
// grids are as they were and commit answers false. Destroyed without a commit, the grids go back.
// Made with `told`, a refusal of enlist and a failure of commit go into it instead of a box (for a
// command that tells the seller itself, as the loads above). Throws StoreBusyError when made through
// a yield of another store operation.
struct AddedRows;

class FolderChange
{
public:
    explicit FolderChange(const QString& name);
    FolderChange(const QString& name, std::optional<Failure>& told);
    ~FolderChange();
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;

    bool enlist(Grid& grid, const QString& folderKey);
    // A data file that is no status folder (the inventory), written with the folders: `path` is a
    // file directly in \Data, which the grid holds whole.
    void enlistFile(Grid& grid, const QString& path);
    // A whole file switched in with the folders (see RecordStoreTransaction::stageFile).
    void stageFile(const QString& path, const std::function<void(const QString& staged)>& write);
    // A table's file the same way, synced with the folders' files before the commit point (see
    // RecordStoreTransaction::stageTable).
    void stageTable(const QString& path, const Grid& grid);
    bool commit();
    // commit() with rows added to a folder file no grid holds, which only the change journal can
    // save: false, nothing written and no one told, when it cannot; the caller rolls back then.
    bool commitAdding(const AddedRows& added);
    void rollback();

private:
    void finish(bool journaled);
    struct Folder {
        Grid* grid;
        QString folderKey;
        QString path;
    };
    std::unique_ptr<RecordStoreTransaction> m_change;
    std::vector<Folder> m_folders;
    bool m_stagedFiles = false;
    std::optional<Failure>* m_told = nullptr;
};

// Moves records of the shown folder (rows of fromgrid) to the end of another folder: the target
// folder is loaded, the records copied into it and removed from fromgrid, and both files are
// written together (FolderChange). Answers false, with fromgrid unchanged, when the target cannot
// be loaded, copied into or saved (what the seller must be told in `told`), or when another store
// operation runs.
bool transferrecords(const std::vector<int>& rows, const QString& targetFolderKey, std::optional<Failure>& told);

// Deletes the selected records of the shown folder once `confirmDelete` (the main window's "Delete
// Selected Records ?", asked after the rows are taken) answers true, and saves it; answers what the
// seller must be told. Does nothing while another store operation runs.
std::optional<Failure> deleteselectedrecords(const std::function<bool()>& confirmDelete);
// Selects the tree node of the shown folder.
void selectfoldernode();
// Sorts the records of fromgrid by the default folder sort of the settings.
bool applydefaultfoldersort();
// Whether the settings set a default folder sort (one applydefaultfoldersort may sort by).
bool defaultFolderSortSet();
// The same on any record grid: 1/2 "Invoice #", 3/4 "Status Date", 5/6 "Auction End", odd ascending,
// even descending; 0 and other values leave the grid alone. True when the rows were sorted.
bool applyfoldersort(Grid& grid, int mode);
void cleartransgrid();
// Removes from fromgrid every record whose key is listed in transgrid, empties the list and saves
// the shown folder (only when the list held something). Does nothing while another store operation
// runs.
void removetransferred();

// The error number a failed table file read or write shows ("Error #" number): 62 for a damaged
// file, 53 for a missing one, 75 for any other.
int tablefileerrornumber(const TableFileError& e);

// The status line after a folder was shown: "\"Completed\"  1,234 Records".
QString folderstatustext(const QString& status, int records);

} // namespace bm
