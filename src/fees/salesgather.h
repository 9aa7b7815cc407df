#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

class Grid;

// Gathering a month's sales into the sales grid, from the record store's files as they are on disk
// (the shown folder is saved first by the window). Two bases:
//  - cash: the records of "Completed" and of the month's archive file whose "Status Date" lies in
//    the month, each file's in ascending "Status Date" order;
//  - accrual: the records of every status folder and of the archive months of the folder tree in
//    the report year and the year after whose "Auction End" lies in the month, in file order.
// A record whose date cannot be read is skipped and counted; it never ends the gathering. A record
// that did not sell ("ES" other than "3" as written, as the status summary counts) enters with ".00"
// money and empty "Commission" and "Item Cost".

enum class SalesBasis { Cash, Accrual };
inline const QString kCashBasis = QStringLiteral("Cash Accounting (Status Date)");
inline const QString kAccrualBasis = QStringLiteral("Accrual Accounting (End Date)");
// The basis an entry of the basis dialog names: accrual only for its exact text.
SalesBasis basisofchoice(const QString& choice);
QString choiceofbasis(SalesBasis basis);

// \Config\defaultaccounting.cfg: the basis last confirmed, one line.
QString defaultaccountingpath();
// Its first line, or the cash basis when there is no file (or it cannot be read).
QString getdefaultaccounting();
// Writes the choice as the file's only line, atomically. Throws TableFileError.
void setdefaultaccounting(const QString& choice);

// The shown folder's edits reach its file before the folder files are read or another folder takes
// the grid. A shown folder whose load failed holds nothing of its file: it is not saved, and no
// save failure is told. False only when a save failed (the seller was told).
bool saveshownfolder();

// One file the gathering reads: a status folder's file or an archive month file.
struct SalesSource {
    QString path;
    bool archive = false;
    bool operator==(const SalesSource&) const = default;
};
// The month's archive file \Archive\<yyyy>\<Mmm>_Archive.dat when it exists, else "".
QString getarchivefspec(const QString& period);
// The files of a basis for a valid period, in the order they are read; files that do not exist are
// left out, and a file two statuses share is read once.
std::vector<SalesSource> salessources(SalesBasis basis, const QString& period);

struct SalesGathering {
    int found = 0;   // rows of the sales grid below its key row
    int skipped = 0; // records whose date could not be read
};
// Empties the grid to its key row (initializesalesgrid's layout kept) and fills it with the
// period's sales of the basis. A file that cannot be read is told to `unreadable` (its path and
// why) and gives no rows; the others are read all the same.
SalesGathering gathersales(Grid& salesgrid, SalesBasis basis, const QString& period,
                           const std::function<void(const QString& path, const QString& why)>& unreadable);

// \Reports\<period>_Sales.txt, the period made a safe file name: the sales grid as comma-separated
// text, an export for the seller (nothing reads it back).
QString rawsalespath(const QString& period);
// Writes it atomically. Throws TableFileError.
void saverawsales(const Grid& salesgrid, const QString& period);

} // namespace bm
