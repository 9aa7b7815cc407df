#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace bm {

// What one applied payment did to the seller's records, written down before the next payment is
// looked at, so that a run stopped at any moment is finished from it (finishpaymentjournal) and
// never done twice.
struct RecordChange {
    QString from;  // the folder key the record was found in
    QString to;    // the folder key it ends in (the same when records stay in their folder)
    QString key;   // its "Key" cell
    QString item;  // its "Item #", which tells two records under one key apart
    QHash<QString, QString> cells; // the cells written, by column key
    QString buyer;                 // with `address`: the buyer's address to store
    QString address;
    // A record without a "Key" is known by all its cells as they were before the payment: once
    // written it no longer matches, so it is never written twice.
    QHash<QString, QString> was;
    bool operator==(const RecordChange&) const = default;
};
struct NewRecord {
    QString to;                    // the folder key it is added to
    QHash<QString, QString> cells; // every cell it is given, "Key" among them
    bool takesstock = false;       // its units leave the inventory when it is added
    QString buyer;
    QString address;
    bool operator==(const NewRecord&) const = default;
};
struct AppliedPayment {
    QString ref;
    std::vector<RecordChange> changes;
    std::vector<NewRecord> added;
    bool operator==(const AppliedPayment&) const = default;
};

// \Data\ppp_applying.journal: one line per applied payment, each synced before the run goes on.
QString paymentjournalpath();
// Appends one payment; throws TableFileError(Unwritable). A run appends each payment as it is
// decided (it outlives a kill of the program at once) and syncs the journal once before the first
// folder is written: a power cut before that sync loses only payments that changed no record yet.
void appendpaymentjournal(const AppliedPayment& payment);
// A run's appends, each as appendpaymentjournal's, through the journal opened once for the run
// rather than once a payment (an open, a look at its last byte and a close each). Nothing of the
// journal is synced by its end: syncpaymentjournal does that before the first folder is written.
class PaymentJournalAppender
{
public:
    PaymentJournalAppender();
    ~PaymentJournalAppender();
    PaymentJournalAppender(const PaymentJournalAppender&) = delete;
    PaymentJournalAppender& operator=(const PaymentJournalAppender&) = delete;
    // Throws TableFileError(Unwritable).
    void append(const AppliedPayment& payment);
    // The journal's SHA-256 in lower-case hex, worked out from the lines as they were appended, when
    // they are provably the whole file: it had no byte before the first, every append went through
    // whole, and the file is as long as they are. Empty otherwise (the file must then be read to
    // know it). Ends the digest: asked once, after the last append.
    QByteArray digest();

private:
    struct Open;
    std::unique_ptr<Open> m_open;
};
// The journal's appends on the disk; throws TableFileError(Unwritable).
void syncpaymentjournal();
// The payments the journal holds, in order; a last line cut short by a stop is no payment. Throws
// TableFileError when the journal is there but cannot be read.
std::vector<AppliedPayment> readpaymentjournal();
void removepaymentjournal();

// \Data\_ppp_applied.dat: the references of every payment applied so far, one a line. A payment
// downloaded again is known by it, whatever the letter case of its reference.
QString appliedpaymentspath();
// Upper-cased references; a file that cannot be read gives what could be read of it.
QSet<QString> loadappliedpayments();
// Adds references to the file (atomically); throws TableFileError(Unwritable).
void addappliedpayments(const QStringList& refs);
// The form a reference is compared in.
QString referencekey(const QString& ref);

} // namespace bm
