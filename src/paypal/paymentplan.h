#pragma once

#include "paypal/paymentjournal.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/rowbytes.h"
#include "platform/tableline.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace bm {

// How a processing run decides what one downloaded payment does to the seller's records, without
// touching a folder: the records it may pay are gathered from every searched folder first, so a
// payment is applied wholly or not at all, and what it writes is handed back as an AppliedPayment.

// The columns of a searched folder, shared by the records found in it.
struct CandidateColumns {
    QStringList keys;           // column keys in column order, as the folder's key row names them
    QHash<QString, int> index;  // column key -> column
    explicit CandidateColumns(QStringList columnKeys);
};

// A record of a searched folder that a payment may pay: its row as the folder holds it (the bytes
// shared with the folder's grid, not copied), its cells read by key as they are needed.
struct CandidateRecord {
    QString folderKey;
    std::shared_ptr<const CandidateColumns> columns;
    RowBytes line;      // the row's line (tableline.h) of columns->keys.size() cells
    bool taken = false; // paid by an earlier payment of this run
    // A cell's text by column key; empty for a column the folder does not have.
    QString cell(QStringView key) const;
    // Every cell, by column key.
    QHash<QString, QString> cells() const;
};

struct PaymentOptions {
    bool markuncleared = false;  // "Mark UnCleared Payments as Paid"
    bool applyfees = false;      // "Apply PayPal Fees to Misc Fees field"
    bool applydiscount = false;  // "Apply Discounts to Shipping Charge"
    bool keepsamefolder = false; // paid records stay in their folder
    QString paidKey = QStringLiteral("ST-Paid via PayPal");
    QString firstKey = QStringLiteral("ST-Current & Recent");
};

// What became of one payment.
struct PaymentDecision {
    enum class Kind { Applied, Listed, PassedOver };
    Kind kind = Kind::PassedOver;
    AppliedPayment applied;    // Applied
    QString liststatus;        // Listed, and Applied with a remainder ("Overpaid")
    Cents listamount;
    std::vector<int> taken;    // candidates the payment pays
    bool combined = false;     // several rows, not a shopping cart
    bool cart = false;
};

// The unprocessed list's texts.
inline const QString kNoMatchingRecord = QStringLiteral("No Matching Record");
inline const QString kAmountMismatch = QStringLiteral("Amount Mismatch");
inline const QString kOverpaid = QStringLiteral("Overpaid");
inline const QString kAlreadyProcessed = QStringLiteral("Already Processed");
inline const QString kCouldNotDetermine = QStringLiteral("Could Not Determine");

class PaymentPlanner
{
public:
    // `candidates` in walk order (folder by folder, top to bottom). The invoice numbers of combined
    // and cart payments and the keys of cart records come from `nextinvoice` and `nextkey`.
    PaymentPlanner(const Grid& details, std::vector<CandidateRecord>& candidates, PaymentOptions options,
                   std::function<QString()> nextinvoice, std::function<QString()> nextkey);

    // The payment of these detail rows (one REF, head row first). An uncleared payment counted as
    // paid that is not applied is listed as uncleared, as PayPal gave its status.
    PaymentDecision decide(const std::vector<int>& rows);

private:
    // The payment decided by its shape, its status as the run takes it (`effectivestatus`).
    PaymentDecision decidebyshape(const std::vector<int>& rows, const QString& status);
    PaymentDecision invoicepayment(int row, Cents money);
    PaymentDecision itempayment(int row, Cents money);
    PaymentDecision combinedpayment(const std::vector<int>& rows, Cents money);
    PaymentDecision cartpayment(const std::vector<int>& rows);
    // Loads a candidate into the work row; answers its "Amount Paid" before the payment.
    Cents load(int candidate);
    RecordChange change(int candidate, const QString& buyer, const QString& address);
    // The money spread over the candidates as what each owes, the rest on the last; decides. `prices`:
    // the price of the payment's line that pays each candidate ("" when the line gives none).
    PaymentDecision settle(const std::vector<int>& candidates, const std::vector<Cents>& owed,
                           const std::vector<QString>& prices, Cents money, const QString& ref);
    QString detail(int row, QStringView key) const { return m_details.text(row, key); }
    QString target(const QString& from) const { return m_options.keepsamefolder ? from : m_options.paidKey; }

    const Grid& m_details;
    std::vector<CandidateRecord>& m_candidates;
    PaymentOptions m_options;
    std::function<QString()> m_nextinvoice;
    std::function<QString()> m_nextkey;
    QHash<QString, std::vector<int>> m_byinvoice; // upper-cased "Invoice #" -> candidates
    QHash<QString, std::vector<int>> m_byitem;    // upper-cased "Item #" -> candidates
    Grid m_work;                                   // row 1: the record being written
    QStringList m_workKeys;                        // its column keys, in column order
    // Each candidate's row in the work row's columns: its own line where its folder has the work
    // row's columns in their order (the usual case), else made from its cells by key once.
    std::vector<RowBytes> m_rows;
    std::vector<char> m_ownLine;                   // per candidate: m_rows holds its folder's line
    std::vector<tableline::CellSpan> m_wasCells;   // scratch of change()
    std::vector<tableline::CellSpan> m_nowCells;
};

// The shortest text of an amount: 10, 3.3, 0.25, -2.
QString plainamounttext(Cents amount);
// The note a payment of several items appends to each of its records' "Item Notes".
QString combinedpaymentnote(const Grid& details, int head);
// A status PayPal gave as the run takes it: "Cleared" is "Completed" (a shopping cart's page keeps
// the word), and one holding "Uncleared" is "Completed" when such payments count as paid.
QString effectivestatus(const QString& status, bool markuncleared);
// Adds a payment to the unprocessed list (once per reference, letter case ignored); a payment with
// no reference or no status is not listed, and "Completed" is listed as "Could Not Determine".
void dobaditem(Grid& list, QString status, const QString& ref, Cents amount, const QString& date);

// The unprocessed list as a run fills it (emptied first): each reference listed once, as dobaditem
// lists, without searching the list for every payment.
class UnprocessedList
{
public:
    explicit UnprocessedList(Grid& list);
    void add(const QString& status, const QString& ref, Cents amount, const QString& date);

private:
    Grid& m_list;
    QSet<QString> m_refs; // case-folded
};

} // namespace bm
