#pragma once

#include "platform/rowbytes.h"
#include "platform/rowchunks.h"
#include "platform/savefile.h"
#include "platform/twips.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bm {

struct TableData;
class PendingDigest;

namespace grid_detail {
struct SortKeys;
struct SortKeysAhead;
struct SortWork;
struct UsedKeys;
}

// How a column compares its cells when the grid sorts on it.
enum class ColDataType { Text, Date, Currency, WholeNumber };

// Sort orders, numbered as the grid kit numbers them (settings files store these numbers).
enum class SortOrder {
    None = 0,
    GenericAscending = 1,    // numbers by value, dates (in date columns) chronologically, other text alphabetically
    GenericDescending = 2,
    NumericAscending = 3,    // the number at the start of the cell, 0 when there is none
    NumericDescending = 4,
    StringNoCaseAscending = 5,
    StringNoCaseDescending = 6,
    StringAscending = 7,     // letter case significant
    StringDescending = 8,
};

// A column's alignment as the grid control's code: the program sets the three named ones; a layout
// file may hold any other code of the control (0 left and top, 9 general, ...), which is kept as it is
// (static_cast) and shown by its side: 0 to 2 left, 3 to 5 centred, 6 to 8 right, others general.
enum class ColAlign { General = -1, Left = 1, Center = 4, Right = 7 };

// Check box state of a cell; stored with the grid in its table file.
enum class CellCheck : std::uint8_t { None = 0, Checked = 1, Unchecked = 2 };

// Told of every text a grid's cells take or lose, as it happens, whether or not an UpdateGuard holds
// the grid's signals back: for an index of the texts of a column kept beside the grid, which a
// view's signals (held during a guard, then one reset for everything) cannot keep. Rows moved or
// sorted change no text and are not told.
class GridTextFollower
{
public:
    virtual ~GridTextFollower() = default;
    // Just after the cells of rows first..last in column `col` (-1: every column) were written:
    // cells or rows written, rows added with their texts (rows added empty are not told).
    virtual void textsWritten(int firstRow, int lastRow, int col) = 0;
    // Just before the texts of those cells leave the grid: the cells are about to be written over,
    // or their rows removed. The follower may still read them.
    virtual void textsLeaving(int firstRow, int lastRow, int col) = 0;
    // The same for some cells of one row written together (`cols`, rising; Grid::setRowTexts):
    // unless a follower does better, told as the whole row's texts leaving and written.
    virtual void cellsLeaving(int row, const std::vector<int>& cols)
    {
        (void)cols;
        textsLeaving(row, row, -1);
    }
    virtual void cellsWritten(int row, const std::vector<int>& cols)
    {
        (void)cols;
        textsWritten(row, row, -1);
    }
    // The grid holds other texts altogether: it was loaded or replaced whole, emptied (Clear), or
    // its columns rearranged.
    virtual void textsReplaced() = 0;
};

// The record grid: a table of text cells with keyed columns, addressed as the program has always
// addressed it (Rows, Cols, TextMatrix, ColKey, ColIndex). Row 0 of a record grid holds the column
// keys. Each row is kept as the line its table file holds for it (tableline.h), and the rows of a
// loaded file share the one block the file was read into: a folder holds little more than its file,
// a load makes no allocation per row and a save writes the rows back as they are.
class Grid : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit Grid(QObject* parent = nullptr);
    ~Grid() override;

    // Size. Growing adds empty rows/columns at the end; shrinking drops them from the end.
    int Rows() const { return static_cast<int>(m_rows.size()); }
    int Cols() const { return m_cols; }
    void setRows(int rows);
    void setCols(int cols);
    // A grid that stands for data it does not hold whole (a folder file that could not be read) can
    // refuse new rows: while `why` is not empty, growing it (setRows, AddItem) throws
    // std::runtime_error with that text. Shrinking, clearing and loading still work. An empty `why`
    // takes new rows again.
    void refuseNewRows(const QString& why);
    const QString& newRowsRefused() const { return m_newRowsRefused; }
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);
    // Fixed columns are the frozen ones: the views keep them in view when they scroll sideways.
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int n);

    // Removes every cell text, picture, colour and check state; keeps the size and the column settings.
    void Clear();

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The default cell access, by column key (bm::col:: constants for record grids). An unknown key
    // throws std::out_of_range, reading and writing alike: a misspelt key fails at once instead of
    // reading as an empty cell.
    QString text(int row, QStringView key) const;
    void setText(int row, QStringView key, const QString& text);
    // The UTF-8 bytes of a cell, without conversion (fast path for searches and files).
    QByteArray cellBytes(int row, int col) const;
    // The same bytes without a copy: valid until the row is next changed. (A cell whose text the
    // row's line holds escaped is read once into a copy the row keeps until it changes.)
    QByteArrayView cellView(int row, int col) const;
    // Writes every cell of a row at once from UTF-8 bytes (one per column; fewer leave the rest
    // empty), as one change of the row: for code that copies whole records.
    void setRowCells(int row, const std::vector<QByteArrayView>& cells);
    // Writes some cells of a row from UTF-8 bytes (column and text; each column once) as
    // setTextMatrix writes each, with the row's line made once for all of them: the kept sort keys
    // follow each cell, the undo record keeps the line from before, and the views hear of each cell.
    // Followers hear of the cells once, before and after (GridTextFollower::cellsLeaving), and the
    // views of the row's cells from the first column written to the last, as one change.
    void setRowTexts(int row, std::vector<std::pair<int, QByteArray>> cells);

    // Column keys. ColIndex answers -1 for an unknown key; colIndexOf throws std::out_of_range.
    QString ColKey(int col) const;
    void setColKey(int col, const QString& key);
    int ColIndex(QStringView key) const;
    int colIndexOf(QStringView key) const;
    // ColKey(c) := TextMatrix(0, c) for every column.
    void setColKeysFromRow0();

    Twips ColWidth(int col) const; // 0 hides the column
    void setColWidth(int col, Twips width);
    ColAlign ColAlignment(int col) const;
    void setColAlignment(int col, ColAlign align);
    ColDataType ColDataTypeOf(int col) const;
    void setColDataType(int col, ColDataType type);
    // 0 hides the row; kDefaultRowHeight leaves it at the view's default height.
    static constexpr Twips kDefaultRowHeight = Twips(-1);
    Twips RowHeight(int row) const;
    void setRowHeight(int row, Twips height);

    // Rows.
    void AddItem(const QStringList& cells, int before = -1);   // appends when before is -1
    // Several rows at once, in their order, as one change: one move of the rows below them.
    void AddItems(const std::vector<QStringList>& rows, int before = -1);
    // The same from each row's cells as UTF-8 bytes (as setRowCells takes them): records copied from
    // another grid's cellView without a text conversion.
    void AddRowCells(const std::vector<std::vector<QByteArrayView>>& rows, int before = -1);
    void RemoveItem(int row);
    void removeRows(const std::vector<int>& rows);              // any order; one pass
    // For a caller that reads each row just before it removes it with others later (a move copies
    // its records out first): the followers hear now that row `row`'s texts leave, while its line is
    // still in the processor's cache, rather than in the removal, when the rows read since have pushed
    // it out. A row told of goes by removeRowsToldOf, or, if it stays after all, is told of again by
    // rowsStayed.
    void tellRowLeaving(int row) const { tellTextsLeaving(row, row, -1); }
    void rowsStayed(const std::vector<int>& rows) const;
    void removeRowsToldOf(const std::vector<int>& rows);         // removeRows, the followers told already
    void moveRow(int from, int to);                              // the row at `from` ends at position `to`
    void moveCol(int from, int to);
    void insertCols(int before, int count);
    void removeCol(int col);
    QStringList rowTexts(int row) const;

    // Stable sorts of rows first..last (inclusive) on one or several columns. The first key decides;
    // later keys break ties; equal rows keep their order.
    struct SortKey { int col; SortOrder order; };
    void Sort(int col, SortOrder order);                          // all rows below the fixed rows
    void Sort(int first, int last, int col, SortOrder order);
    void Sort(int first, int last, const std::vector<SortKey>& keys);
    // A sort of every row below the fixed rows keeps the keys it prepared for the next sort by the
    // same column (and kind of order): those of every column sorted, as long as together they take
    // no more than the budget (kSortKeyBudget unless set); past it the least recently used go, the
    // last used always stays. keptSortKeyColumns lists the columns whose keys are kept, the most
    // recently used first (a column twice when kept under two kinds of order).
    static constexpr std::size_t kSortKeyBudget = std::size_t(256) << 20;
    void setSortKeyBudget(std::size_t bytes);
    std::vector<int> keptSortKeyColumns() const;
    std::size_t keptSortKeyBytes() const;
    // Prepares on a thread of its own the keys a sort of every row by the column under the order
    // (or another of its kind) would prepare, from the rows as they are now, while the window thread
    // goes on (a refresh reading its pages before its closing sort). The next sort takes them and
    // keeps them as it keeps its own, each row written meanwhile made again from its line then, so
    // that it orders exactly as with keys prepared at its start. Nothing when such keys are kept or
    // being prepared, or when no thread can be had; a change of the rows' number or order, of the
    // columns or of the column's data type, and a load, drop them.
    void prepareSortKeysAhead(int col, SortOrder order);

    // First row at or after `fromRow` whose cell in `col` matches `text`, or -1. A whole-cell match
    // compares the whole cell; otherwise the cell must start with `text`.
    int FindRow(const QString& text, int fromRow, int col, bool caseSensitive = false,
                bool wholeCell = true) const;

    // Selection of whole rows. SelectedRow(i) lists rows top to bottom; selectionOrder() in the order
    // they were selected.
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);                 // selects the range Row..RowSel
    bool IsSelected(int row) const;
    void setIsSelected(int row, bool selected);
    int SelectedRows() const { return m_selectedCount; }
    int SelectedRow(int index) const;        // index 0 .. SelectedRows() - 1, top to bottom
    std::vector<int> selectedRowsTopDown() const;
    // Selects exactly the given rows (others are deselected), in the given order; one notification.
    void setSelectedRows(const std::vector<int>& rows);
    std::vector<int> selectionOrder() const;
    void clearSelection();

    // Display state: not written to table files.
    QColor CellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& color);
    QColor CellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);
    bool CellFontBold(int row, int col) const;
    void setCellFontBold(int row, int col, bool bold);
    QPixmap CellPicture(int row, int col) const;
    void setCellPicture(int row, int col, const QPixmap& picture);
    void clearRowDecoration(int row);

    // Kept in table files.
    CellCheck CellChecked(int row, int col) const;
    void setCellChecked(int row, int col, CellCheck state);

    bool Editable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    // Whether the grid holds what a table file holds. A successful LoadGrid or SaveGrid records the
    // file and clears `modified`; every change of what a save writes sets it: a cell's text or check
    // state, rows added, removed, moved or sorted into another order, columns added, removed or
    // moved, Clear, a bulk replaceAll. Display state, widths, alignments, data types, row heights,
    // keys, fixed rows and the selection are not written to the file and leave it alone. A save
    // that throws leaves the state as it was.
    bool isModified() const { return m_modified; }
    // Grows with every change of what a save writes (loads included): code that keeps an index of
    // the cells knows by it whether the index still holds.
    std::uint64_t contentVersion() const { return m_contentVersion; }
    const QString& tableFile() const { return m_tableFile; }
    // True when the grid was last loaded from or saved to `path`, has not changed since, and the
    // file is still the one it was then (its FileStamp): a file another writer replaced meanwhile (an
    // undo copy put back, a restore) is not held, so a save skipped for "unchanged" never leaves the
    // disk with content the grid does not show. A folder never saved loads from no file, and its
    // grid holds that absence until the file appears.
    bool holdsUnchanged(const QString& path) const;
    // For code that writes the grid to its file by other means (a store transaction), or that
    // arranges a grid it has just loaded as a part of its load (a folder's column layout and default
    // sort, which the next load repeats): the grid counts as holding `path` unchanged.
    void markUnchangedFrom(const QString& path);
    // The rows changed since the grid last matched its table file row for row (a load, a save, or
    // resetRowChanges after the store wrote the change by other means), for a store that saves a
    // change by its rows instead of the whole file. Rows 0 .. fileRows - 1 are the file's rows in
    // the file's order (some of them replaced); rows from fileRows on were added since. `removed`
    // lists the file's rows that went, in the order they went, each with its position among the
    // file's rows as they stood then and its line as the file holds it; `replaced` the rows whose
    // line changed, each with the line the file holds (a row's first entry has it). `whole`: something a list of rows cannot say happened (a sort
    // that moved rows, a row put between others, columns changed, a check box, a bulk load, very
    // many rows), and only the whole file says what the grid holds.
    struct RemovedRow {
        int position;
        RowBytes line;
    };
    struct ReplacedRow {
        int row;
        RowBytes before;
    };
    struct RowChanges {
        bool whole = true;
        int fileRows = 0;
        std::vector<ReplacedRow> replaced; // rows below fileRows; repeats possible
        std::vector<RemovedRow> removed;
    };
    const RowChanges& rowChanges() const { return m_rowChanges; }
    // The grid holds what its file (with what the store wrote beside it) holds, row for row.
    void resetRowChanges() const;
    // The state as a whole, for code that puts a grid back as it was.
    struct FileState {
        QString file;
        bool modified = false;
        FileStamp stamp;
        RowChanges changes;
    };
    FileState fileState() const { return {m_tableFile, m_modified, m_tableStamp, m_rowChanges}; }
    void setFileState(const FileState& state);

    // Whole-grid file functions (cell data and check states only). Both throw TableFileError; a load
    // that throws leaves the grid as it was. Column settings (width, alignment, data type) belong to
    // the column key: when the grid's columns are keyed and the loaded row 0 names them, each
    // loaded column takes the settings of the column with its key, whatever position either held,
    // and a column whose key the grid did not have starts from the defaults. A grid without keys
    // keeps its settings by position.
    void SaveGrid(const QString& path) const;
    // SaveGrid, and the SHA-256 (hex) of the bytes it wrote in `sha256`, worked out beside the write.
    void SaveGrid(const QString& path, QByteArray& sha256) const;
    void LoadGrid(const QString& path);
    // LoadGrid, and the SHA-256 (hex) of the bytes it read in `sha256`, worked out while it reads.
    void LoadGrid(const QString& path, QByteArray& sha256);
    // LoadGrid, and the SHA-256 of the bytes it read handed over unfinished (PendingDigest).
    void LoadGrid(const QString& path, PendingDigest& sha256);
    // LoadGrid of a table read from the file at `path` elsewhere (a read on another thread, the file
    // unchanged since): the grid then holds the file as LoadGrid leaves it.
    void LoadGrid(TableData data, const QString& path);
    // The grid as comma-separated text, one line per row (for files other programs read). A load
    // replaces every cell; the column count becomes that of the widest line.
    void SaveGridCommaText(const QString& path) const;
    void LoadGridCommaText(const QString& path);

    // Bulk access used by the table file code: the rows as their lines (tableline.h).
    void replaceAll(int rows, int cols, std::vector<RowBytes>&& packedRows);
    const RowBytes& packedRow(int row) const { return m_rows[static_cast<size_t>(row)].line; }
    // Puts back the cells of a row as packedRow gave them (sharing their bytes, no copy) while the
    // columns are the same; a change like any other.
    void setPackedRow(int row, const RowBytes& packed);
    // Whether any cell of the row has a colour, picture, bold text or check box (cheap test).
    bool hasCellExtras(int row) const
    {
        const auto& side = m_rows[static_cast<size_t>(row)].side;
        return side && !side->extras.empty();
    }
    static RowBytes packRow(const std::vector<QByteArray>& cells);
    static RowBytes packRow(const QStringList& cells, int cols);

    // QAbstractTableModel: the view shows rows from FixedRows() on, with row 0 as the header when
    // there is a fixed row.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Batches change notifications: views are reset once when the outermost guard ends (told of
    // changed cells instead where setRefillsKeepViews allows).
    class UpdateGuard
    {
    public:
        explicit UpdateGuard(Grid& grid);
        ~UpdateGuard();
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        Grid& m_grid;
    };
    // True while an UpdateGuard holds the change notifications back (what listens hears nothing).
    bool updatesHeld() const { return m_bulkDepth > 0; }
    // A grid filled anew over and over in the same shape (a window's small grid emptied and filled
    // for each record it shows): a guarded change that leaves the rows, columns and fixed rows and
    // columns as many as they were tells its views that every cell and key changed, instead of a
    // reset, so that a view keeps its own state (current cell, sections) and can repaint only the
    // cells that look different (GridView::setRepaintsChangedCellsOnly). Off unless set.
    void setRefillsKeepViews(bool keep) { m_refillsKeepViews = keep; }

    // How to put the grid back as it was, kept from the record's start while the grid changes, for a
    // store transaction whose commit may fail: rows replaced, added at the end or removed are kept
    // as they were, so a change of a few rows of a large grid costs those rows, not a copy of every
    // row. Before the first change of another kind (a sort, a load, a row put between others,
    // columns, fixed rows, the selection, check boxes, row heights, colours, bold text, pictures)
    // `beforeOther` runs once, so its owner can copy the grid whole there; nothing after that is
    // recorded. One record per grid.
    class UndoRecord
    {
    public:
        // Throws std::logic_error when the grid has a record already.
        UndoRecord(Grid& grid, std::function<void()> beforeOther);
        ~UndoRecord();
        UndoRecord(const UndoRecord&) = delete;
        UndoRecord& operator=(const UndoRecord&) = delete;

        // Records nothing more.
        void stop();
        // Stops, and undoes what was recorded, last first: the grid is as it was when the record
        // started, or, when `beforeOther` ran, as it was then (its owner puts that back first). The
        // current row, column and row range are those of the start; the file state is the owner's.
        void undo();

    private:
        friend class Grid;
        struct Entry;
        Grid& m_grid;
        std::function<void()> m_beforeOther;
        std::vector<Entry> m_entries;
        bool m_recording = true;
        int m_row;
        int m_col;
        int m_rowSel;
    };
    // A follower is told of new texts until it is removed; it must be removed before it goes.
    void addTextFollower(GridTextFollower* follower);
    void removeTextFollower(GridTextFollower* follower);

Q_SIGNALS:
    // The set of selected rows changed (not emitted for Row/Col moves alone).
    void selectionChanged();
    // Column widths, row heights or the fixed columns changed: views re-read their layout.
    void layoutSettingsChanged();

private:
    // A load's table into the grid, which then holds `path` unchanged.
    void installLoaded(TableData data, const QString& path);
    // After a save of the grid to `path`: it holds that file as written.
    void markSavedTo(const QString& path) const;
    struct CellExtra {
        QColor fore, back;
        QPixmap picture;
        bool bold = false;
        CellCheck check = CellCheck::None;
    };
    // What few rows have: display state and check boxes by column, and the texts of escaped cells
    // that cellView handed out (kept until the row's line changes).
    struct RowSide {
        // By column: a row has few, and a short list costs less to make than a hash (a refresh
        // marks a cell of thousands of rows).
        std::vector<std::pair<int, CellExtra>> extras;
        std::vector<std::pair<int, QByteArray>> unescaped;
    };
    struct RowData {
        RowBytes line;                        // the row's line as its table file holds it
        std::unique_ptr<RowSide> side;
        Twips height = kDefaultRowHeight;
        std::uint32_t selSeq = 0;             // 0: not selected; else the order in which it was selected
    };
    struct ColData {
        QString key;
        Twips width = Twips(1000);
        ColAlign align = ColAlign::General;
        ColDataType type = ColDataType::Text;
    };

    void insertRows(std::vector<RowData> made, int before);
    void checkRow(int row) const;
    void selectionTouched();
    bool markSelected(int row, bool selected);
    void checkCell(int row, int col) const;
    const CellExtra* extraAt(int row, int col) const;
    CellExtra& extraFor(int row, int col);
    void setCellBytes(int row, int col, const QByteArray& bytes);
    // Every change of a row's line goes through here: what the row kept of its old line goes.
    static void setLine(RowData& row, RowBytes line);
    // New column c takes old column from[c] (-1: a new empty column): cells, decorations, settings.
    void rearrangeCols(const std::vector<int>& from);
    void rebuildKeyIndex() const;
    // A sort's first and last steps (gridsort.cpp; the step between is grid_detail::orderRows): the
    // keys each sort key reads, prepared or kept (`made` holds those made for this sort alone), and
    // the rows, with the kept keys' slots, put in the order found.
    std::vector<grid_detail::UsedKeys> prepareSortKeys(int first, int last, const std::vector<SortKey>& keys,
                                                       std::vector<std::unique_ptr<grid_detail::SortKeys>>& made);
    void applySortOrder(int first, const std::vector<std::uint32_t>& order);
    // The prepared sort keys of a column under an order, for rows first..last: kept ones, or
    // prepared now (kept when they cover every row below the fixed rows, else held by `made`).
    const grid_detail::SortKeys& sortKeysFor(int col, SortOrder order, int first, int last,
                                             std::unique_ptr<grid_detail::SortKeys>& made);
    // Kept sort keys no longer true: those of one column (its data type changed), or all (-1: rows
    // added, removed, moved or rewritten, columns rearranged).
    void dropSortKeys(int col = -1);
    // The kept keys after one cell of the row was written (the row's line is already the new one):
    // the cell's key made again in place, so that a refresh writing a few thousand cells of a
    // column leaves its keys kept; the other cells' keys read their texts from the new line.
    void sortKeysFollowCell(int row, int col);
    // Keys prepared ahead, their threads joined, made true for the rows as they are now and kept.
    void takeSortKeysAhead();
    // Where a cell of `col` that is exactly `needle` can be among the rows the last sort put in
    // order by that column, when nothing has been written or moved since and its keys are kept:
    // from row `from` (within those rows) to `sortedLast` (their last), only rows begin..end-1 have
    // the key `needle` has, found by halving. False when the keys cannot tell (the caller reads every
    // row's cell).
    bool sortedRunOfText(QByteArrayView needle, int col, int from, int& begin, int& end, int& sortedLast) const;
    // The least recently used kept keys go until the rest fit the budget (the last used stays).
    void keepSortKeysWithinBudget();
    void releaseSortWork();
    // The column settings of a whole-grid load whose row 0 is `packedKeyRow`.
    std::vector<ColData> settingsForLoadedColumns(int cols, const RowBytes& keyRow) const;
    void changed(int row, int col);
    void structureChanged();
    void layoutChanged();
    // Anything a table-file save writes has changed.
    void contentChanged()
    {
        m_modified = true;
        ++m_contentVersion;
    }
    // The row-change list (rowChanges) told of a replaced row, of rows removed (sorted, unique,
    // inside the grid; before they go), or that only the whole file says it now.
    void rowReplacing(int row);
    void rowsRemoving(const std::vector<int>& rows);
    void changesWhole() const { m_rowChanges.whole = true; m_rowChanges.replaced.clear(); m_rowChanges.removed.clear(); }
    // An undo record is told before a change it keeps (the row's line, rows at the end, rows
    // removed) and before any other change of what it puts back (it stops there).
    bool recordingUndo() const { return m_undo && m_undo->m_recording; }
    void recordOther();
    void recordLine(int row);
    void beginBulk();
    void endBulk();
    void tellTextsWritten(int firstRow, int lastRow, int col) const;
    void tellTextsLeaving(int firstRow, int lastRow, int col) const;
    void tellCellsWritten(int row, const std::vector<int>& cols) const;
    void tellCellsLeaving(int row, const std::vector<int>& cols) const;
    void tellTextsReplaced() const;
    void removeRows(const std::vector<int>& rows, bool tellFollowers);

    // In chunks: rows removed or put between others cost their chunks, not the rows after them.
    RowChunks<RowData> m_rows;
    std::vector<ColData> m_colData;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_row = -1;
    int m_col = 0;
    int m_rowSel = -1;
    int m_selectedCount = 0;
    std::uint32_t m_selSeq = 0;
    mutable std::vector<int> m_selCache;      // top-down list, rebuilt on demand
    mutable bool m_selCacheValid = false;
    bool m_editable = false;
    mutable QHash<QString, int> m_keyIndex;
    mutable bool m_keyIndexValid = false;
    int m_bulkDepth = 0;
    bool m_bulkDirty = false;
    bool m_bulkSelection = false;             // selectionChanged owed when the outermost guard ends
    bool m_bulkLayout = false;                // layoutSettingsChanged owed likewise
    bool m_refillsKeepViews = false;
    struct Shape {
        int rows, cols, fixedRows, fixedCols;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const { return {Rows(), m_cols, m_fixedRows, m_fixedCols}; }
    Shape m_bulkShape{};                      // the shape when the outermost guard began
    QByteArray m_bulkKeyRow;                  // and its key row's line (setRefillsKeepViews only)
    bool m_bulkKeyRowExtras = false;
    QString m_newRowsRefused;
    std::vector<GridTextFollower*> m_textFollowers;
    // The table file the grid was last loaded from or saved to, and whether it changed since. Saving
    // is const (it changes nothing the grid holds), so these two are mutable.
    mutable QString m_tableFile;
    mutable bool m_modified = false;
    std::uint64_t m_contentVersion = 0;
    mutable FileStamp m_tableStamp;           // the file as it was then
    mutable RowChanges m_rowChanges;
    UndoRecord* m_undo = nullptr;
    bool m_hasChecks = false;                 // a check box was set since the last Clear or bulk load
    // Sort keys prepared for every row, kept between sorts (a seller sorts a folder by one column,
    // then another, and back): they follow the rows through each sort and go when a cell of their
    // column or the set of rows changes. Most recently used last.
    std::vector<std::unique_ptr<grid_detail::SortKeys>> m_sortKeys;
    std::size_t m_sortKeyBudget = kSortKeyBudget;
    std::unique_ptr<grid_detail::SortWork> m_sortWork;   // while keys are kept (grid.cpp)
    std::vector<std::unique_ptr<grid_detail::SortKeysAhead>> m_sortKeysAhead;
    // The rows a sort moves into their new order, and where each stood: kept and freed with
    // m_sortWork, so that sorting back and forth takes no fresh memory for them.
    std::vector<RowData*> m_sortRowsAt;
    std::vector<RowData> m_sortRowsMoved;
};

} // namespace bm
