#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace bm {

// Advanced shipping: a named domestic service with its two charges and, optionally, an international
// service with its two charges and the regions shipped to, kept in the listing as one run of
// sell-form fields (row 34, column 2) that the posting sends unchanged:
// "&ShippingCostsSpecified=1&ShippingMethod1=7&ShippingAndHandling1=4.50&AdditionalShippingAndHandl=1.00"
// then, with an international first-item charge above 0, "&IntlShippingMethod1=", its two charges
// and one "&IntlShippingService1ShipToLocation=" per region. The sell form spells the third key
// "AdditionalShippingAndHandl", and reads no encoding in these values.

inline constexpr int kShipToRegions = 10;

// What the dialog shows: list positions (-1 for none chosen), the charge boxes' texts and the ten
// ship-to boxes (Worldwide first).
struct AdvancedShippingValues {
    int domestic = -1;
    QString first;
    QString additional;
    int international = -1;
    QString internationalFirst;
    QString internationalAdditional;
    std::array<bool, kShipToRegions> shipTo{};
    bool operator==(const AdvancedShippingValues&) const = default;
};

// The entries of the two service lists and the captions of the ship-to boxes, in order.
QStringList advshipdomesticservices();
QStringList advshipinternationalservices();
QStringList advshipregions();
// A fresh dialog: "USPS Priority Mail", "USPS Global Priority Mail", empty charges, Worldwide.
AdvancedShippingValues advshipdefaults();

// The code sent for a list position: the domestic service's ("0" for none), the international
// one's (getintlservice: "50000" for none).
QString domesticservicecode(int position);
QString getintlservice(int position);
// The ship-to fields of the ten boxes: the worldwide field alone when Worldwide is ticked.
QString buildshiptolocations(const std::array<bool, kShipToRegions>& shipTo);
// The charge boxes' form: the number the text begins with (0 when none), "#####.00".
QString formatshipcharge(const QString& text);
// The fragment of the dialog's values (charges as the boxes hold them).
QString buildadvshipstring(const AdvancedShippingValues& values);
// A fragment read back over the defaults; what it lacks, or a position outside a list, keeps the
// default. A domestic code that reads as 0 leaves no service chosen.
AdvancedShippingValues readadvshipstring(const QString& fragment);
// A field of a fragment of sell-form fields: the text after the first occurrence of `key` up to the
// next "&" (the end of the text); "" when the key does not occur (`found` says which).
QString fragmentfield(const QString& text, const QString& key, bool* found = nullptr);
// Ticking Worldwide unticks the other regions; ticking another region unticks Worldwide.
void tickshipto(std::array<bool, kShipToRegions>& shipTo, int box, bool ticked);
// Why Apply is refused (the box texts already formatted), "" when it is not: the missing charge.
QString advshipmissingcharge(const AdvancedShippingValues& values, int quantity);

} // namespace bm
