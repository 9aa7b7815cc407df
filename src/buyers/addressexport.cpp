#include "buyers/addressexport.h"

#include "buyers/buyerfiles.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/addresslines.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace bm {
namespace addressexport_detail {

// More buyers than one run of the selection writes.
constexpr int kMostBuyers = 500;

// The stored text of a line before its first NUL, without blanks around it.
QString beforenul(const QString& line)
{
    QString text = line;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return trimBlanks(text);
}

// The text before and after the first `separator`; nothing when there is none.
std::optional<std::pair<QString, QString>> cutat(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    return std::make_pair(text.left(at), text.mid(at + 1));
}

// The buyer's address cut into its parts; nothing for none, or for an address book that could not be
// read (its failure put into `told` once: every buyer of that file would meet it again).
std::optional<AddressParts> buyerparts(const QString& userid, std::vector<Failure>& told)
{
    std::optional<Failure> unread;
    const BuyerLookup<AddressRecord> found = searchaddress(userid, unread);
    if (unread && std::find(told.begin(), told.end(), *unread) == told.end())
        told.push_back(*std::move(unread));
    if (found.found != BuyerFound::Record)
        return std::nullopt;
    return cutaddress(fieldvalue(found.record.address), false);
}

// Replaces the file with the lines; no line leaves no file.
void writeaddressbook(const QStringList& lines)
{
    const QString path = addressbookpath();
    if (lines.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw TableFileError(TableFileError::Kind::Unwritable, path, QStringLiteral("the old file stays"));
        return;
    }
    writeFileAtomically(path, lines.join(QString()).toUtf8());
}

Failure writeFailure(const TableFileError& e)
{
    return Failure::inMessageBox(e.message(), QStringLiteral("Error Writing addressbook.csv"), MsgIcon::Exclamation);
}

} // namespace addressexport_detail

namespace aed = addressexport_detail;

std::optional<AddressParts> cutaddress(const QString& address, bool strict)
{
    QString text = address;
    text.replace(QChar(0xA0), QLatin1Char(' '));
    const AddressLines lines = splitaddress(text);
    int count = lines.count;
    if (count == 4 && aed::beforenul(lines.line[3]).isEmpty())
        count = 3;
    else if (count == 5 && aed::beforenul(lines.line[4]).isEmpty())
        count = 4;

    AddressParts parts;
    QString rest = lines.line[0];
    if (const auto name = aed::cutat(rest, u' ')) {
        parts.firstname = name->first;
        rest = name->second;
    } else if (strict) {
        return std::nullopt;
    }
    QString middle;
    QString last = rest;
    if (const auto more = aed::cutat(rest, u' ')) {
        middle = more->first;
        last = more->second;
    }
    parts.lastname = middle.size() > last.size() ? middle : last;

    QString cityline;
    parts.street1 = lines.line[1];
    if (count == 3) {
        cityline = lines.line[2];
    } else {
        parts.street2 = lines.line[2];
        cityline = lines.line[3];
    }

    rest = cityline;
    if (const auto city = aed::cutat(rest, u',')) {
        parts.city = city->first.trimmed();
        rest = city->second.trimmed();
    } else if (strict) {
        return std::nullopt;
    }
    if (const auto state = aed::cutat(rest, u' ')) {
        parts.state = state->first.trimmed();
        rest = state->second.trimmed();
    } else if (strict) {
        return std::nullopt;
    }
    if (const auto zip = aed::cutat(rest, u'-')) {
        parts.zip = zip->first.trimmed();
        parts.zipextension = zip->second.trimmed();
    } else {
        parts.zip = rest.trimmed();
    }
    if (parts.street2.size() > parts.street1.size())
        std::swap(parts.street1, parts.street2);
    return parts;
}

bool isaddressparsable(const QString& address)
{
    const std::optional<AddressParts> parts = cutaddress(address, true);
    return parts && !parts->firstname.isEmpty() && !parts->lastname.isEmpty() && !parts->city.isEmpty()
           && !parts->zip.isEmpty() && parts->state.size() == 2;
}

bool addresswritable(const AddressParts& parts)
{
    return !parts.firstname.isEmpty() && !parts.lastname.isEmpty() && !parts.city.isEmpty() && !parts.zip.isEmpty();
}

QString addressbookline(const AddressParts& parts, const AddressSource& source)
{
    const QStringList fields{parts.firstname,
                             parts.lastname,
                             QString(),
                             parts.street2,
                             parts.street1,
                             parts.city,
                             parts.state,
                             parts.zip,
                             parts.zipextension,
                             source.description,
                             source.email,
                             source.invoicenumber + QLatin1Char('-') + source.shipvia};
    // RFC 4180, every field quoted; values go out as they are, so the program that imports the
    // addresses gets them whole.
    return quotedCommaLine(fields);
}

QString addressbookpath()
{
    return g().apppath + QStringLiteral("/addressbook.csv");
}

QString csvaddressqueuepath()
{
    return g().apppath + QStringLiteral("/Data/_csvaddress.dat");
}

std::vector<Failure> exportaddressbook()
{
    std::vector<Failure> told;
    Grid& records = fromgrid();
    if (windowstate().workarea.shows(WorkAreaGrid::Archive))
        return told;
    std::vector<int> selected;
    for (int row : records.selectedRowsTopDown()) {
        if (row >= 1)
            selected.push_back(row);
    }
    if (selected.empty())
        return told;
    BusyScope scope;
    windowstate().status.setText(QStringLiteral("Writing addressbook.csv..."));
    QSet<QString> met;
    QStringList lines;
    for (int row : selected) {
        AddressSource source{trimBlanks(records.text(row, col::UserID)), trimBlanks(records.text(row, col::Email)),
                             trimBlanks(records.text(row, col::InvoiceNumber)),
                             trimBlanks(records.text(row, col::Description)), trimBlanks(records.text(row, col::ShipVia))};
        if (source.userid.isEmpty() || met.contains(source.userid) || met.size() >= aed::kMostBuyers)
            continue;
        // A buyer whose first record gives no line is not tried again.
        met.insert(source.userid);
        const std::optional<AddressParts> parts = aed::buyerparts(source.userid, told);
        if (parts && addresswritable(*parts))
            lines << addressbookline(*parts, source);
    }
    try {
        aed::writeaddressbook(lines);
    } catch (const TableFileError& e) {
        scope.setExitStatusText(QString());
        told.push_back(aed::writeFailure(e));
        return told;
    }
    scope.setExitStatusText(QStringLiteral("Addresses saved to ") + QDir::toNativeSeparators(addressbookpath()));
    return told;
}

bool exportqueueaddresses(Grid& queue, std::vector<Failure>& told)
{
    QStringList lines;
    for (int row = 1; row < queue.Rows(); ++row) {
        const AddressSource source{queue.text(row, col::UserID), queue.text(row, col::Email),
                                   queue.text(row, col::InvoiceNumber), queue.text(row, col::Description),
                                   queue.text(row, col::ShipVia)};
        const std::optional<AddressParts> parts = aed::buyerparts(source.userid, told);
        if (parts && addresswritable(*parts))
            lines << addressbookline(*parts, source);
    }
    // Queued buyers none of whom has an address the file can take: emptying the queue would lose
    // them without a line written for any.
    if (lines.isEmpty() && queue.Rows() > 1) {
        told.push_back(Failure::inMessageBox(QStringLiteral("None of the queued buyers has an address that can be "
                                                            "written: addressbook.csv was not written and the buyers "
                                                            "stay queued."),
                                             QStringLiteral("Nothing Written"), MsgIcon::Exclamation));
        return false;
    }
    try {
        aed::writeaddressbook(lines);
        if (queue.Rows() <= 1)
            return true;
        // The queue goes only once its buyers are in the file: a stop before this point leaves
        // them queued, and the next export writes the file again from the start.
        emptyAddressQueue(queue);
        return true;
    } catch (const TableFileError& e) {
        told.push_back(aed::writeFailure(e));
        return false;
    }
}

void emptyAddressQueue(Grid& queue)
{
    Grid keyrow;
    keyrow.setCols(queue.Cols());
    keyrow.setRows(1);
    for (int c = 0; c < queue.Cols(); ++c)
        keyrow.setTextMatrix(0, c, queue.TextMatrix(0, c));
    saveTableFile(csvaddressqueuepath(), keyrow);
    queue.setRows(1);
}

} // namespace bm
