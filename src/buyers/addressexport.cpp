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

std::optional<AddressParts> buyerparts(const QString& userid)
{
    const BuyerLookup<AddressRecord> found = searchaddress(userid);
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

void tellwritefailure(const TableFileError& e)
{
    msgbox(e.message(), MsgButtons::OkOnly, QStringLiteral("Error Writing addressbook.csv"), MsgIcon::Exclamation);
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

void exportaddressbook()
{
    Grid& records = fromgrid();
    if (windowstate().workarea.shows(WorkAreaGrid::Archive))
        return;
    std::vector<int> selected;
    for (int row : records.selectedRowsTopDown()) {
        if (row >= 1)
            selected.push_back(row);
    }
    if (selected.empty())
        return;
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
        const std::optional<AddressParts> parts = aed::buyerparts(source.userid);
        if (parts && addresswritable(*parts))
            lines << addressbookline(*parts, source);
    }
    try {
        aed::writeaddressbook(lines);
    } catch (const TableFileError& e) {
        scope.setExitStatusText(QString());
        aed::tellwritefailure(e);
        return;
    }
    scope.setExitStatusText(QStringLiteral("Addresses saved to ") + QDir::toNativeSeparators(addressbookpath()));
}

bool exportqueueaddresses(Grid& queue)
{
    QStringList lines;
    for (int row = 1; row < queue.Rows(); ++row) {
        const AddressSource source{queue.text(row, col::UserID), queue.text(row, col::Email),
                                   queue.text(row, col::InvoiceNumber), queue.text(row, col::Description),
                                   queue.text(row, col::ShipVia)};
        const std::optional<AddressParts> parts = aed::buyerparts(source.userid);
        if (parts && addresswritable(*parts))
            lines << addressbookline(*parts, source);
    }
    // Queued buyers none of whom has an address the file can take: emptying the queue would lose
    // them without a line written for any.
    if (lines.isEmpty() && queue.Rows() > 1) {
        msgbox(QStringLiteral("None of the queued buyers has an address that can be written: addressbook.csv "
                              "was not written and the buyers stay queued."),
               MsgButtons::OkOnly, QStringLiteral("Nothing Written"), MsgIcon::Exclamation);
        return false;
    }
    try {
        aed::writeaddressbook(lines);
        if (queue.Rows() <= 1)
            return true;
        // The queue goes only once its buyers are in the file: a stop before this point leaves
        // them queued, and the next export writes the file again from the start.
        Grid keyrow;
        keyrow.setCols(queue.Cols());
        keyrow.setRows(1);
        for (int c = 0; c < queue.Cols(); ++c)
            keyrow.setTextMatrix(0, c, queue.TextMatrix(0, c));
        saveTableFile(csvaddressqueuepath(), keyrow);
        queue.setRows(1);
        return true;
    } catch (const TableFileError& e) {
        aed::tellwritefailure(e);
        return false;
    }
}

} // namespace bm
