#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

// Rows of a record grid by the text of one column, compared as the grid's row search compares
// (whole cell, letter case ignored), so that a long folder is not scanned once per look-up. Built at
// the first look-up. Rows are taken to stay where they are (an invoice run keeps the shown folder
// still); a row whose cell was rewritten is noted with rowchanged, rows appended after the build are
// searched, and every answer is checked against the grid, so a stale entry is never answered. An
// empty text matches nothing.
class RecordColumnIndex
{
public:
    explicit RecordColumnIndex(QStringView key);

    // The rows whose cell holds the text, top to bottom.
    std::vector<int> rows(const Grid& grid, const QString& text);
    // The first of them; -1 for none.
    int firstrow(const Grid& grid, const QString& text);
    void rowchanged(const Grid& grid, int row);
    void reset();

    // The form a cell is indexed under.
    static QString folded(QStringView text);

private:
    // The hash of a folded text's UTF-8 bytes, and of a cell's bytes as they fold: a plain ASCII
    // cell folds byte by byte, so the build makes no string of the cells of a long folder.
    static std::uint64_t hashOfFolded(QByteArrayView folded);
    static std::uint64_t hashOfCell(QByteArrayView cell);
    void build(const Grid& grid);
    bool matches(const Grid& grid, int row, const QString& folded) const;

    QStringView m_key;
    const Grid* m_grid = nullptr;
    int m_col = -1;
    int m_indexedRows = 0;
    std::vector<std::pair<std::uint64_t, int>> m_rows;   // (hash, row) of the build, in hash order
    QHash<std::uint64_t, std::vector<int>> m_changed;    // rows rewritten since, by their new text's hash
};

// One run of invoices over the shown folder (showinvoices): the shown folder's rows by record key and
// by invoice number, and where the records that the invoices' new statuses move are to go. The
// write-back stores each invoice's rows into the shown folder at once (in the grid) and saves it; the
// moves are written when the run ends, all with the shown folder in one store transaction per target
// folder: a record leaves the shown folder only together with its arrival in the target's file. Until
// then they are owed (owedmoves.h): the list is written before the shown folder is saved with the
// new statuses, so that a program killed before the run's end finishes them at its next start. A
// record moved twice in one run goes only where it was moved last; moved back to the shown folder's
// own status, it stays there.
class InvoiceRun
{
public:
    // Asks the seller, after a failed save of the shown folder (`why`, the save's sentence), whether to
    // stop the run: true stops it. The invoice window's question fills it (ui/showinvoices.cpp).
    using StopAsker = std::function<bool(const QString& why)>;
    // A run that never asks (a write-back outside a run of invoices).
    InvoiceRun();
    explicit InvoiceRun(StopAsker askStop);
    ~InvoiceRun();
    InvoiceRun(const InvoiceRun&) = delete;
    InvoiceRun& operator=(const InvoiceRun&) = delete;

    // The run under way, if any.
    static InvoiceRun* current();

    // The folder the run shows (currentfolderkey when it began).
    const QString& shownkey() const { return m_shownKey; }
    // The shown folder's row of a record; -1 for none. The row an invoice of the run took the record
    // from answers while it still holds the record's key: the first write-back of a run in a long
    // folder then costs its rows, not an index of the whole folder.
    int rowofkey(const QString& key);
    // The shown folder's row `row` was put into an invoice of the run.
    void tookRow(int row);
    // The shown folder's rows of an invoice number, top to bottom.
    std::vector<int> rowsofnumber(const QString& number);
    // A row of the shown folder that a write-back rewrote.
    void rowchanged(int row);

    // The record goes to the status folder `folderKey` at the end of the run; an empty key keeps it
    // in the shown folder.
    void plan(const QString& key, const QString& folderKey);
    // Where the record goes; empty while it stays.
    QString plannedfolder(const QString& key) const;

    // Writes the list of owed moves when the plans changed since it was last written; false, with the
    // reason in `why`, when it could not be written (the shown folder must then not be saved).
    bool noteowedmoves(QString& why);
    // A save of the shown folder failed during the run: the first time the seller is asked whether to
    // stop the run (the run's StopAsker; a Yes ends it once the invoice on the screen is left, as
    // Close does); later failures of the run only show on the status line, and the run's end tries
    // the save again.
    void savefailed(const QString& why);
    // Whether the seller stopped the run after a failed save.
    bool stoppedaftersavefailure() const { return m_stopped; }
    // The run's last window goes: a failed save no longer asks whether to stop.
    void ending() { m_ending = true; }

    // Writes the run: per target folder, the folder loaded, the records put in (a row of the same
    // record key replaced), removed from the shown folder, and both files written together; then the
    // shown folder when something of it is still unwritten, and the list of owed moves goes. A target
    // that cannot be loaded or written keeps its records in the shown folder (the seller is told).
    // Runs once. Answers why the shown folder could not be written (its moves then stay owed, for
    // the next start to finish) or why the list of owed moves could not be emptied.
    std::optional<Failure> commit();
    // Whether the commit left the shown folder unwritten: what the run changed in it is not stored.
    bool shownUnsaved() const { return m_shownUnsaved; }

private:
    struct Move {
        QString key;
        QString folderKey;
        bool unnoted = false;   // changed since the list was last written
    };

    QString m_shownKey;
    RecordColumnIndex m_keys;
    RecordColumnIndex m_numbers;
    QHash<QString, int> m_takenRows;   // folded key -> the shown folder's row an invoice took it from
    std::vector<Move> m_moves;
    QHash<QString, size_t> m_moveOfKey;   // folded key -> index into m_moves
    std::vector<size_t> m_unnoted;        // moves the list on disk does not say yet
    int m_liveMoves = 0;                  // moves with a folder
    bool m_owedWritten = false;           // a list of this run is on disk, which its end removes
    bool m_askedAfterFailure = false;
    bool m_stopped = false;
    bool m_ending = false;
    bool m_committed = false;
    bool m_shownUnsaved = false;
    InvoiceRun* m_outer = nullptr;
    StopAsker m_askStop;
};

} // namespace bm
