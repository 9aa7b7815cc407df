#pragma once

#include "platform/grid.h"
#include "platform/rowbytes.h"
#include "platform/tablefileerror.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

struct TableCheck {
    int row = 0;
    int col = 0;
    CellCheck state = CellCheck::None;
};

// A table as read from bytes: its rows are the lines the grid keeps (tableline.h), slices of one
// block that holds the bytes read (a row of empty cells is an empty line).
struct TableData {
    int rows = 0;
    int cols = 0;
    std::vector<RowBytes> packedRows;
    std::vector<TableCheck> checks;
};

// The byte layout of every table file:
//   BMTABLE <tab> <version> <tab> <rows> <tab> <cols> LF
//   one line per row: the cells, separated by tabs; inside a cell "\\" "\t" "\n" "\r" stand for a
//   backslash, tab, line feed and carriage return
//   C <tab> row <tab> col <tab> state LF  for each cell with a check box
//   END LF
// The counts in the first line let a folder's record count be read without loading it, and make a
// truncated file detectable.
inline constexpr int kTableFileVersion = 1;
// More columns than any grid of the program has; a header claiming more is not ours.
inline constexpr int kMaxTableColumns = 65536;

QByteArray serializeTable(const Grid& grid);
// The same bytes written to an open device as they are made (no copy of the whole table in memory,
// no atomicity: saveTableFile is the way to save a file). Throws TableFileError(Unwritable).
void writeTable(const Grid& grid, QIODevice& device);
// How the reader checks each row for its tabs, escapes and carriage returns: the widest vector
// compares the processor has (Best: thirty-two bytes a step where it has them, else sixteen),
// sixteen bytes a step (Sixteen), eight bytes a step in plain C++ (Portable, the fallback
// elsewhere), or one byte a step. All read alike; tests run each.
enum class TableScan { Best, Sixteen, Portable, ByteByByte };
// Throws TableFileError(Damaged) naming `fileName` for anything that is not a whole table file.
TableData parseTable(const QByteArray& bytes, const QString& fileName = QString());
TableData parseTable(const QByteArray& bytes, const QString& fileName, TableScan scan);

// Atomic (SaveFile): a temporary file is written and synced, then renamed over the old one. On
// failure the old file is untouched and TableFileError(Unwritable) is thrown. A table file that
// exists but cannot be read is never written over (what it holds is unknown, not empty): the save
// throws TableFileError(Unwritable) saying so, and the file stays as it is.
void saveTableFile(const QString& path, const Grid& grid);
// saveTableFile, and the SHA-256 (hex) of the bytes it wrote in `sha256`, worked out beside the write.
void saveTableFile(const QString& path, const Grid& grid, QByteArray& sha256);
// Reads the file into one block that becomes the rows (no copy of the file beside the table):
// Unreadable when it cannot be read, Damaged like parseTable. The second form reads it
// `chunkBytes` at a time, for tests.
TableData readTableFile(const QString& path);
TableData readTableFile(const QString& path, qsizetype chunkBytes, TableScan scan);
// readTableFile, and the SHA-256 (hex) of the file's bytes in `sha256`, worked out while it reads.
TableData readTableFile(const QString& path, QByteArray& sha256);
// The SHA-256 (hex) of the bytes one read of a file found, worked out on a thread of its own from the
// block the rows were read into and handed over unfinished: the read ends with its parse, and only
// whoever needs the digest (the first journaled save of the folder) waits for it, when it asks. That
// thread works at a lower priority than the reader's; whoever asks takes the rest of the hash over on
// its own thread, from the last step the worker finished (never waiting for one in hand). Until then it keeps the block alive (the worker reads it); settle() finishes the
// hash and lets the block go, so that a read after it may take the block's memory. A last copy that
// goes unasked stops the worker. Either way the worker's thread has ended when it returns (an
// OwnThread, ownthread.h). Copies share one digest. Window thread only: the block's count is
// not atomic.
class PendingDigest
{
public:
    // The hash being worked out (tablefile.cpp).
    class Work;

    PendingDigest() = default;
    explicit PendingDigest(QByteArray hex);
    PendingDigest(std::shared_ptr<Work> work, RowBytes block);
    // A digest worked out on another thread that reads `block`, waited for before the block goes.
    PendingDigest(std::shared_future<QByteArray> hex, RowBytes block);
    PendingDigest(const PendingDigest&) = default;
    PendingDigest(PendingDigest&&) = default;
    PendingDigest& operator=(PendingDigest other);
    ~PendingDigest();

    // The digest, worked out here when not worked out yet; empty for none.
    const QByteArray& get();
    void settle();
    bool pending() const { return m_work && m_done.isEmpty(); }

private:
    QByteArray m_done;
    // Declared before the work: a last copy stops the worker (the work's end) before the block it
    // reads goes.
    RowBytes m_block;
    std::shared_ptr<Work> m_work;
};
// readTableFile, and the SHA-256 of the file's bytes handed over unfinished in `sha256`.
TableData readTableFile(const QString& path, PendingDigest& sha256);
// Whether a reader that wants only some rows of a table keeps a row, given its line as the file
// holds it (tableline.h).
using RowLineFilter = std::function<bool(QByteArrayView line)>;
// readTableFile for a reader that looks at a few rows (a search): the first row (the key row) and
// the rows `keep` answers true for. The file is checked whole as readTableFile checks it, and a
// damaged one throws alike; `rows` counts the rows kept, and no check marks are read. It is read
// `chunkBytes` at a time (smaller for tests), the rows kept copied out.
TableData readTableFileRows(const QString& path, const RowLineFilter& keep, qsizetype chunkBytes = 1 << 20);
// What scanTableFileRows found: the header's counts, whether check-box lines follow the rows, and
// whether the reader ended the scan before the end.
struct TableRowsScanned {
    int rows = 0;
    int cols = 0;
    bool checks = false;
    bool stopped = false;
};
// readTableFileRows for a reader that looks at the rows once and keeps none itself (a move's look at
// the keys of a folder it does not load, a search's look for a match): each row's line, the key row
// first, goes to `eachRow` while it is read, valid only during the call; `eachRow` answers false to
// end the scan there (`stopped`: what follows is neither read nor checked). Else checked whole, a
// damaged file throwing alike. With `sha256`, that gets the SHA-256 (hex) of the file's bytes, read
// and worked out beside the scan (left alone for a scan that stopped).
TableRowsScanned scanTableFileRows(const QString& path, const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                   QByteArray* sha256 = nullptr, qsizetype chunkBytes = 1 << 20);
// readTableFile(path, sha256) for a reader that wants the table only when its rows hold something (a
// search's look at a folder): the file is read a piece at a time into a buffer of a few pieces, each
// row's line, the key row first, going to `eachRow` as soon as its piece is read (valid only during
// the call). `eachRow` answers false once it wants the table: the table's block takes the bytes read
// so far from the buffer (reading again only those it let go, past its first pieces), the rest is
// read on into the block, and no further row goes to `eachRow`. When every row went by without that
// answer (the file checked whole), `wantedAtEnd` decides. A table wanted comes whole, as readTableFile
// reads it, with the SHA-256 of all its bytes handed over unfinished in `sha256` (worked out on a
// thread of its own beside the rest of the read; none worked out for a null `sha256`, a file whose
// digest the caller knows already); one not wanted is nothing (no block, no digest).
// Throws like readTableFile: a file not wanted is checked to its end. `chunkBytes` is for tests.
std::optional<TableData> readTableFileIfWanted(const QString& path,
                                               const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                               const std::function<bool()>& wantedAtEnd, PendingDigest* sha256,
                                               qsizetype chunkBytes = 1 << 20);
// Rows and columns from the first line alone; throws like readTableFile.
std::pair<int, int> readTableFileSize(const QString& path);
// The same from a whole file's bytes already read (`bytes`), before they are parsed; throws like
// parseTable, naming `fileName`.
std::pair<int, int> tableSizeOf(QByteArrayView bytes, const QString& fileName);

// Comma-separated text, one line per row ending in CR LF, each cell quoted where appendCommaCell
// quotes it. Reading takes LF or CR LF line ends and gives every line as one row (a last line
// without a line end included).
QByteArray serializeCommaText(const Grid& grid);
std::vector<QStringList> parseCommaText(const QByteArray& bytes);

// Why a file that exists cannot be opened for reading (a permission problem: "Permission denied");
// nothing when it can be, or when there is no file by that name.
std::optional<QString> whyFileCannotBeRead(const QString& path);
// Throws TableFileError(Unwritable) for a file that exists but cannot be read: what it holds is
// unknown, not empty, so nothing is written over it.
void refuseUnreadableFile(const QString& path);
// The whole content of a file; throws TableFileError(Unreadable).
QByteArray readWholeFile(const QString& path);
// At most the first `maxBytes` of a file, for a settings file of a few lines whose size is not
// trusted (a damaged one is not read whole into memory); throws TableFileError(Unreadable).
QByteArray readFileStart(const QString& path, qint64 maxBytes);

// Writes bytes to a file atomically (same guarantee as saveTableFile, an existing file that cannot
// be read left as it is too); throws TableFileError(Unwritable).
void writeFileAtomically(const QString& path, const QByteArray& bytes);
// The same for a file written whole from what the program holds, nothing of the old file in it (a
// report's page): an existing file that cannot be read is replaced too, where writeFileAtomically
// would leave it and refuse every later save of it.
void replaceFileAtomically(const QString& path, const QByteArray& bytes);
// The same for a small file that is saved again and again with what it holds already (settings,
// column layouts): when the file holds exactly these bytes nothing is written or synced. Answers
// whether it wrote; throws like writeFileAtomically.
bool writeFileIfChanged(const QString& path, const QByteArray& bytes);
// Whether the file holds exactly these bytes now (false when it cannot be read).
bool fileHolds(const QString& path, const QByteArray& bytes);
// Rewrites the table file `path` atomically (as saveTableFile) as itself with `lines` (row lines as
// the file writes them) added after its rows: its bytes are copied a piece at a time, not parsed,
// only their line feeds counted against its header. `beforeCommit` runs once the new file is written
// and before it replaces the old one. Answers the SHA-256 (hex) of the bytes written. Throws
// TableFileError: Damaged when the file is not a table of `cols` columns whose rows end at its end
// marker (check-box lines after them included), Unreadable, Unwritable.
QByteArray rewriteTableAddingRows(const QString& path, int cols, const std::vector<QByteArrayView>& lines,
                                  const std::function<void()>& beforeCommit);
// Copies the file `source` to `path` atomically, as writeFileAtomically writes; throws
// TableFileError(Unreadable) naming `source` when it cannot be read, (Unwritable) naming `path`.
void copyFileAtomically(const QString& path, const QString& source);
// The table's file and a copy written as writeFileUnsynced writes (a piece at a time, no sync, no
// rename: syncWrittenFiles brings them to the disk), for files staged to be synced together. The
// table's SHA-256 (hex) in `sha256`, worked out in the same pass; without it, no hash at all (one
// hashed behind the writer, as WrittenFileDigests does). Throw as the atomic ones do.
void writeTableFileUnsynced(const QString& path, const Grid& grid, QByteArray& sha256);
void writeTableFileUnsynced(const QString& path, const Grid& grid);
void copyFileUnsynced(const QString& path, const QString& source);

} // namespace bm
