#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// Calculated shipping: eBay works the buyer's charge out from the package's weight and size, the
// service and the seller's ZIP code. The listing keeps the sell-form fields in row 35, column 2,
// while its value reads "eBay Shipping Calculator":
// "&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=2&LowerUnitWeight=8&PackageSize=4
// &ShippingMethod1=7&OriginatingZip=12345&HandlingFee=1.00". The dialog remembers its last applied
// values in \Config\_Shipping_Calc.cfg.

// What the dialog shows: the boxes' texts; the package size and the service as their boxes' texts
// (only an entry of the list gives a code).
struct ShipCalcValues {
    QString pounds;
    QString ounces;
    QString size;
    QString service;
    QString zip;
    QString handling;
    bool operator==(const ShipCalcValues&) const = default;
};

QStringList shipcalcsizes();
QStringList shipcalcservices();
// A fresh dialog: empty boxes, "Package/Thick Envelope", "US Postal Service Priority Mail".
ShipCalcValues shipcalcdefaults();
// The fields of the dialog's values. A size or service that is no entry sends 0 or 2 (no position);
// the handling charge as money when it is a number, as typed otherwise, nothing when empty.
QString buildshipcalcstring(const ShipCalcValues& values);
// The listing's own fields over what the dialog opened with (the settings file): its weight and
// handling always (empty when it lacks them), its package size and service when it has them.
ShipCalcValues presetshipcalc(ShipCalcValues opened, const QString& current);
// Why Apply is refused ("ZIP Missing or Invalid", "Package Weight Missing or Invalid"), "" when not.
QString shipcalcproblem(const ShipCalcValues& values);

// \Config\_Shipping_Calc.cfg: pounds, ounces, size, service, ZIP, handling, then three empty lines.
QString shipcalcdefaultsfile();
QByteArray shipcalcdefaultsbytes(const ShipCalcValues& values);
// The six values of the file's bytes over `opened`; none when the file has fewer than six lines.
std::optional<ShipCalcValues> parseshipcalcdefaults(const QByteArray& bytes, const ShipCalcValues& opened);
// Reads the settings file over `opened`: unchanged without a file; a file of fewer than six lines is
// deleted and left unread.
ShipCalcValues loadshipcalcdefaults(const ShipCalcValues& opened);
// Writes the settings file whole, synced and renamed over the old one, its folder synced (one that
// cannot be read is replaced too); false when it could not be written.
bool saveshipcalcdefaults(const ShipCalcValues& values);

} // namespace bm
