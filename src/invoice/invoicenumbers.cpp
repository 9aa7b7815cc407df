/*
 * Gives out invoice numbers from a four-byte counter file that holds the last number given.
 * getnextinvoicenumber steps the counter and compares the result with the highest number found in
 * the folders, which is gathered once and then remembered; a result not above it is checked
 * against the numbers in use. Without a usable counter the caller's asker supplies the starting
 * number. The new counter is written before the number is answered. The highest number and the
 * watcher live in function statics shared by all calls.
 */
#include "invoice/invoicenumbers.h"

#include "core/busyscope.h"
#include "core/casefile.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/invoicestatus.h"
#include "platform/grid.h"
#include "platform/recordfile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

namespace bm {
namespace invoicenumbers_detail {

const QString kSetupTitle = QStringLiteral("Invoice Number Setup");

// This copy's numbers in one grid's "Invoice #" column, into `found`.
void numbersin(const Grid& grid, const QString& letter, std::set<std::int64_t>& found)
{
    const int col = grid.ColIndex(col::InvoiceNumber);
    if (col < 0)
        return;
    for (int r = 1; r < grid.Rows(); ++r) {
        if (const std::optional<std::int64_t> n = invoicenumberofcell(grid.TextMatrix(r, col), letter))
            found.insert(*n);
    }
}

// This copy's numbers in use: in the shown folder as it is now (what the open invoices wrote into it
// is not in its file yet) and in every other table file of \Data (the other folders, the undo copies).
std::set<std::int64_t> numbersinuse(const QString& letter)
{
    BusyScope busy(BusyScope::Commands::Keep);
    windowstate().status.setText(QStringLiteral("Looking for the invoice numbers in use..."));
    std::set<std::int64_t> found;
    numbersin(fromgrid(), letter, found);
    // The shown folder's file is left out because it can differ from the grid already read, and
    // would bring back numbers cleared there since.
    const QString shown = QFileInfo(folderfilepath(g().currentfolderkey)).fileName();
    const QString data = casefile(g().apppath, QStringLiteral("Data"));
    const QStringList files = QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (name.compare(shown, Qt::CaseInsensitive) == 0)
            continue;
        Grid grid;
        try {
            // A folder with every change saved of it, those its journal still holds too.
            loadFolderFile(grid, data + QLatin1Char('/') + name);
        } catch (const TableFileError&) {
            continue;   // the counters and the other files that hold no records
        }
        // numbersin finds its column by key, so the keys have to be set from the header row first.
        grid.setColKeysFromRow0();
        numbersin(grid, letter, found);
    }
    return found;
}

// The highest of this copy's numbers in use, gathered once a session (for this application folder and
// letter) and raised by every number given: a number above it is free. A number at or below it (the
// counter has gone round after the last number) is given only when no folder uses it, which the
// numbers in use, gathered again, tell.
struct HighestInUse {
    // The highest number holds only for this folder and letter; when either differs,
    // getnextinvoicenumber gathers it afresh.
    QString apppath;
    QString letter;
    std::int64_t highest = 0;
};

std::function<void(const QString& number)>& watcher()
{
    static std::function<void(const QString& number)> told;
    return told;
}

std::optional<HighestInUse>& highestknown()
{
    static std::optional<HighestInUse> known;
    return known;
}

bool highestknownfor(const QString& letter)
{
    const std::optional<HighestInUse>& known = highestknown();
    return known && known->apppath == g().apppath && known->letter == letter;
}

void knowhighest(const QString& letter, std::int64_t highest)
{
    highestknown() = HighestInUse{g().apppath, letter, highest};
}

// The first number from `candidate` on, going round after the last, that is not in use; nothing when
// every number the counter gives is.
std::optional<std::int32_t> firstfreenumber(std::int32_t candidate, const std::set<std::int64_t>& inuse)
{
    // The bound is the count of numbers from kInvoiceNumberAfterLast to kLastInvoiceNumber, so the
    // search ends even when all of them are taken.
    for (std::int64_t tried = 0; tried <= kLastInvoiceNumber - kInvoiceNumberAfterLast; ++tried) {
        if (!inuse.contains(candidate))
            return candidate;
        candidate = nextinvoicenumber(candidate);
    }
    return std::nullopt;
}

} // namespace invoicenumbers_detail

namespace ind = invoicenumbers_detail;

std::optional<std::int32_t> askstartingnumber(std::int64_t highest, const StartingNumberInput& input,
                                              const StartingNumberRefusal& refuse)
{
    // With 1500 the highest in use, 1501 is proposed; with none in use, 1000.
    const QString proposed = highest > 0 ? QString::number(highest + 1) : QStringLiteral("1000");
    for (;;) {
        const QString typed = input(QStringLiteral("Enter Starting Invoice #"), ind::kSetupTitle, proposed);
        // An empty answer is the way out of the loop without a number; text that is no usable
        // number just brings the question again.
        if (typed.trimmed().isEmpty())
            return std::nullopt;
        const std::optional<std::int32_t> number = startinginvoicenumber(typed);
        if (!number)
            continue;
        if (*number <= highest) {
            refuse(QStringLiteral("Invoice numbers up to %1 are in use already. Enter a number above %1.").arg(highest),
                   ind::kSetupTitle);
            continue;
        }
        return *number;
    }
}

QString invoicecounterpath()
{
    return casefile(g().apppath, QStringLiteral("Data/Invoice.dat"));
}

InvoiceCounter invoicecounterof(const QByteArray& bytes)
{
    if (bytes.size() != 4)
        return {std::nullopt, QStringLiteral("\\Data\\Invoice.dat holds %1 bytes, not one invoice number.").arg(bytes.size())};
    const std::int32_t last = readInt32Field(bytes, 0);
    if (last < 1)
        return {std::nullopt, QStringLiteral("\\Data\\Invoice.dat holds %1, which is no invoice number.").arg(last)};
    return {last, QString()};
}

QByteArray invoicecounterbytes(std::int32_t number)
{
    QByteArray bytes;
    writeInt32Field(bytes, 0, number);
    return bytes;
}

std::int32_t nextinvoicenumber(std::int32_t last)
{
    // Widened to 64 bits so that adding 1 to the largest 32-bit number cannot overflow before the
    // comparison.
    const std::int64_t next = std::int64_t(last) + 1;
    return next > kLastInvoiceNumber ? std::int32_t(kInvoiceNumberAfterLast) : std::int32_t(next);
}

QString invoicenumbertext(std::int64_t number, const QString& letter)
{
    return QString::number(number) + letter;
}

std::optional<std::int64_t> invoicenumberofcell(const QString& cell, const QString& letter)
{
    const WholeNumberAtStart number = leadingWholeNumber(cell);
    if (number.end == 0 || number.value < 1 || !number.limitKey.isEmpty())
        return std::nullopt;
    // With the letter B, "1001B" and "1001 b" both answer 1001, while "1001" and "1001C" answer
    // nothing. The rest of the cell is trimmed but the letter is not, so it has to come without
    // blanks around it.
    if (QStringView(cell).mid(number.end).trimmed().compare(letter, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return number.value;
}

std::optional<std::int32_t> startinginvoicenumber(const QString& typed)
{
    const std::optional<DecimalNumber> number = wholeDecimal(typed, NumberRule::Plain);
    if (!number || number->negative)
        return std::nullopt;
    // Below 1 before rounding: 0.7 is refused, 1.4 is 1.
    const std::optional<std::int64_t> millionths = number->scaled(6, Halves::ToEven);
    if (millionths && *millionths < 1000000)
        return std::nullopt;
    const std::optional<std::int64_t> whole = number->rounded();
    // Rounded in 64 bits and checked against the 32-bit range, since the counter file holds a
    // 32-bit number.
    if (!whole || *whole < 1 || *whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*whole);
}

std::int64_t highestinvoicenumber(const QString& letter)
{
    const std::set<std::int64_t> inuse = ind::numbersinuse(letter);
    // The set is ordered, so its last element is the highest; 0 stands for no number in use.
    return inuse.empty() ? 0 : *inuse.rbegin();
}

IssuedInvoiceNumber getnextinvoicenumber(const StartingNumberAsker& ask)
{
    // Trimmed to match invoicenumberofcell, which trims the text after the digits before
    // comparing.
    const QString letter = settings().invoiceprefix.trimmed();
    const QString path = invoicecounterpath();
    std::int32_t number = 0;
    InvoiceCounter counter;
    // Kept apart from the read result: a missing file leads straight to the question, while one
    // that exists but cannot be used is first put aside.
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        try {
            counter = invoicecounterof(readWholeFile(path));
        } catch (const TableFileError& e) {
            counter.problem = e.message();
        }
    }
    if (counter.last) {
        // The file holds the last number given, not the next: 1200 in it makes 1201 the candidate.
        number = nextinvoicenumber(*counter.last);
        std::optional<std::set<std::int64_t>> inuse;
        if (!ind::highestknownfor(letter)) {
            inuse = ind::numbersinuse(letter);
            ind::knowhighest(letter, inuse->empty() ? 0 : *inuse->rbegin());
        }
        // If the highest known is 1500, a candidate of 1501 is free without a search. A candidate
        // of 1201 is looked up, and with 1201 and 1202 taken 1203 is given.
        if (number <= ind::highestknown()->highest) {
            // A set gathered a moment ago in this call is used again; otherwise the remembered
            // highest is not enough and the folders are read.
            if (!inuse)
                inuse = ind::numbersinuse(letter);
            const std::optional<std::int32_t> free = ind::firstfreenumber(number, *inuse);
            if (!free) {
                return {QString(), Failure::inFailureBox(
                                       75,
                                       QStringLiteral("Every invoice number from %1 to %2 is in use, so no invoice number was given.")
                                           .arg(kInvoiceNumberAfterLast)
                                           .arg(kLastInvoiceNumber),
                                       QStringLiteral("Error Reading Invoice Number"))};
            }
            number = *free;
        }
    } else {
        std::optional<Failure> keptAside;
        if (exists) {
            // Whatever it holds may still tell the seller where the numbers stood.
            const QString aside = keepDamagedFileAside(path);
            // The write further down would replace the counter file, so without a kept copy the
            // call stops here and leaves it alone.
            if (aside.isEmpty())
                return {QString(), Failure::inFailureBox(
                                       75, counter.problem + QStringLiteral(" It could not be kept aside, so no invoice number was given."),
                                       QStringLiteral("Error Reading Invoice Number"))};
            keptAside = Failure::inFailureBox(62,
                                              counter.problem
                                                  + QStringLiteral(" It was kept as %1; the numbers go on from the one you enter next.")
                                                        .arg(QFileInfo(aside).fileName()),
                                              QStringLiteral("Error Reading Invoice Number"));
        }
        const std::int64_t highest = highestinvoicenumber(letter);
        // Recorded before the question, since the end of the method reads the highest through
        // highestknown, which may still be empty here.
        ind::knowhighest(letter, highest);
        const std::optional<std::int32_t> first = ask(highest, keptAside);
        if (!first)
            return {};
        number = *first;
    }
    try {
        // Written before the number is answered: if this fails no number goes out, so a number
        // given is one the counter already holds.
        writeFileAtomically(path, invoicecounterbytes(number));
    } catch (const TableFileError& e) {
        return {QString(),
                Failure::inFailureBox(75, e.message() + QStringLiteral(" No invoice number was given."),
                                      QStringLiteral("Error Saving Invoice Number")),
                true};
    }
    // The counter may have gone round to a lower number, so the highest is only raised.
    ind::highestknown()->highest = std::max(ind::highestknown()->highest, std::int64_t(number));
    const QString text = invoicenumbertext(number, letter);
    // Calling an empty function would throw, and there is none until setinvoicenumberwatcher has
    // been called.
    if (const auto& watcher = ind::watcher())
        watcher(text);
    return {text, std::nullopt};
}

void setinvoicenumberwatcher(std::function<void(const QString& number)> watcher)
{
    // Replaces the earlier watcher; an empty function ends the watching.
    ind::watcher() = std::move(watcher);
}

} // namespace bm
