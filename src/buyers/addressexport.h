#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

// A buyer's address cut into the parts the address CSV carries.
struct AddressParts {
    QString firstname, lastname;
    QString street1, street2;   // street1 the longer line; street2 empty for one street line
    QString city, state, zip, zipextension;
};

// The one cut of an address text (lines parted by CR LF, the name first): name, street lines and
// the city line "City, ST 12345-6789". `strict`: a cut that finds no blank in the name line, no
// comma in the city line or no blank after the comma gives nothing; otherwise that part stays
// empty and the next cut works on the whole rest.
std::optional<AddressParts> cutaddress(const QString& address, bool strict);

// Whether the address can be queued for the CSV: the strict cut yields a first and last name, a
// city, a ZIP code and a state of exactly two characters.
bool isaddressparsable(const QString& address);

// What the CSV line takes from the buyer's record besides the address.
struct AddressSource {
    QString userid, email, invoicenumber, description, shipvia;
};

// Whether the lenient cut gives a line at all: first and last name, city and ZIP (the state is
// not tested).
bool addresswritable(const AddressParts& parts);

// One line of addressbook.csv, ended by CR LF: the twelve fields in double quotes (quotes inside
// doubled), each value as it is.
QString addressbookline(const AddressParts& parts, const AddressSource& source);

QString addressbookpath(); // apppath + /addressbook.csv

// The buyers of the records selected in the shown folder (each user ID once, at most 500) written
// to addressbook.csv, replacing it; the status line names the file. Nothing while the archive is
// shown or no record is selected. Answers what the seller must be told: an address book that could
// not be read (once), a file that could not be written.
std::vector<Failure> exportaddressbook();

// The buyers of the address-book queue (rows from 1, keyed "UserID", "Invoice #", "Ship Via",
// "Email", "Description") written to addressbook.csv, replacing it, one line per row that gives
// one; then the queue is emptied to its key row and saved to \Data\_csvaddress.dat. A file that
// cannot be written, or a queue none of whose buyers gives a line, goes into `told` and leaves the
// queue and the old file as they were. Answers whether the file was written.
bool exportqueueaddresses(Grid& queue, std::vector<Failure>& told);
QString csvaddressqueuepath(); // apppath + /Data/_csvaddress.dat
// The queue emptied to its key row, in its file first and then in memory: a file that cannot be
// written throws TableFileError and leaves both as they were.
void emptyAddressQueue(Grid& queue);

} // namespace bm
