#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// \Config\Shippers.cfg and \Config\PayMethods.cfg: the seller's choice lists of carriers (Ship Via)
// and payment methods (Paid Via), one entry per line. The program has no editor for them; it only
// writes a file with the default list when the file is missing.

QString shippersfilepath();
QString paymethodsfilepath();

// The lists a missing file gets, in order.
QStringList defaultshippers();
QStringList defaultpaymethods();

// Write the default list when the file does not exist; an existing file, even an empty one, is
// left as it is. The write is atomic and tried a few times. Answer whether the file exists after the
// call; a failure shows no message.
bool createdefaultshippers();
bool createdefaultpaymethods();

// Every line of a list file is one entry, in file order (an empty line is an empty entry). Empty
// when the file cannot be read.
std::optional<QStringList> readchoicelist(const QString& path);

// The lists as the windows fill their drop-downs: an existing file that cannot be read as a list
// (a folder in its place) is kept aside as "<file>.damaged-<mmm-dd-yyyy>" (the seller is told),
// made again with the default list and read again. A file its permissions keep from being read is
// left as it is (the seller is told). An empty list when the list cannot be had.
// The forms with `told` put what the seller must be told there instead of showing it.
QStringList shipperlist();
QStringList paymethodlist();
QStringList shipperlist(std::optional<Failure>& told);
QStringList paymethodlist(std::optional<Failure>& told);

} // namespace bm
