/*
 * Turns the advanced-shipping choices into one run of sell-form fields and back. Value lists
 * supply the captions and the codes, and a choice is held as a position in its list.
 * buildadvshipstring looks codes up by position, whereas readadvshipstring works the position out
 * from the code by arithmetic, so the order of the service lists and the gaps in their codes must
 * agree with that arithmetic. Both directions treat Worldwide and the named regions as excluding
 * each other.
 */
#include "listing/advancedshipping.h"

#include "listing/postvalidation.h"
#include "listing/valuelists.h"
#include "platform/money.h"

namespace bm {

namespace advancedshipping_detail {

// Looks up the code paired with a position in the named value list. A position outside the list,
// such as -1 for no choice, gives an empty string, which the callers replace with their own code
// for none.
QString code(const char* list, int position)
{
    const auto all = valuelistentries(QLatin1String(list));
    if (position < 0 || position >= static_cast<int>(all.size()))
        return QString();
    return all[static_cast<size_t>(position)].second;
}

// Rounds the number to a whole one, halves going to the even neighbour, so "2.5" reads as 2. A
// number that cannot be scaled counts as 0.
std::int64_t wholevalue(const QString& text)
{
    return postnumber(text).scaled(0, Halves::ToEven).value_or(0);
}

const QString kShipTo = QStringLiteral("&IntlShippingService1ShipToLocation=");

} // namespace advancedshipping_detail

namespace asd = advancedshipping_detail;

QStringList advshipdomesticservices()
{
    return valuelisttexts(QStringLiteral("advship-domestic"));
}

QStringList advshipinternationalservices()
{
    return valuelisttexts(QStringLiteral("advship-intl"));
}

QStringList advshipregions()
{
    return valuelisttexts(QStringLiteral("advship-shipto"));
}

AdvancedShippingValues advshipdefaults()
{
    AdvancedShippingValues values;
    // indexOf gives -1 when the list lacks this caption, which is also the mark for no service
    // chosen.
    values.domestic = static_cast<int>(advshipdomesticservices().indexOf(QStringLiteral("USPS Priority Mail")));
    values.international =
        static_cast<int>(advshipinternationalservices().indexOf(QStringLiteral("USPS Global Priority Mail")));
    values.shipTo[0] = true;
    return values;
}

QString fragmentfield(const QString& text, const QString& key, bool* found)
{
    // Keys are passed with their leading "&" and closing "=". Without the "&", a search for
    // "ShippingMethod1=" would also hit the inside of "&IntlShippingMethod1=".
    const qsizetype at = text.indexOf(key);
    if (found)
        *found = at >= 0;
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    // The search starts behind the key, so the key's own "&" does not end the value.
    const qsizetype end = text.indexOf(QLatin1Char('&'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString domesticservicecode(int position)
{
    const QString code = asd::code("advship-domestic", position);
    return code.isEmpty() ? QStringLiteral("0") : code;
}

QString getintlservice(int position)
{
    const QString code = asd::code("advship-intl", position);
    return code.isEmpty() ? QStringLiteral("50000") : code;
}

QString buildshiptolocations(const std::array<bool, kShipToRegions>& shipTo)
{
    const auto regions = valuelistentries(QStringLiteral("advship-shipto"));
    // Worldwide outranks any other box still ticked, so the two kinds of field are not sent
    // together.
    if (shipTo[0])
        return asd::kShipTo + regions.front().second;
    QString out;
    // Each ticked region adds a field of its own under the same key: two ticked boxes give two
    // fields, and none ticked gives an empty string. Boxes beyond the end of the list have no code
    // and are passed over.
    for (int box = 1; box < kShipToRegions && box < static_cast<int>(regions.size()); ++box) {
        if (shipTo[static_cast<size_t>(box)])
            out += asd::kShipTo + regions[static_cast<size_t>(box)].second;
    }
    return out;
}

QString formatshipcharge(const QString& text)
{
    return moneyText(postnumber(text));
}

QString buildadvshipstring(const AdvancedShippingValues& values)
{
    // The domestic part is written whatever the charges are. Charge texts go in exactly as held,
    // so they should have been through formatshipcharge before.
    QString out = QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=") + domesticservicecode(values.domestic)
                  + QStringLiteral("&ShippingAndHandling1=") + values.first
                  + QStringLiteral("&AdditionalShippingAndHandl=") + values.additional;
    // The first-item charge decides whether there is an international part at all. With a charge
    // of 0 or below, the chosen service, the additional charge and the regions are all left out.
    const DecimalNumber international = postnumber(values.internationalFirst);
    if (!international.negative && !international.isZero()) {
        out += QStringLiteral("&IntlShippingMethod1=") + getintlservice(values.international)
               + QStringLiteral("&IntlShippingAndHandling1=") + values.internationalFirst
               + QStringLiteral("&IntlAdditionalShippingAndHandling1=") + values.internationalAdditional
               + buildshiptolocations(values.shipTo);
    }
    return out;
}

AdvancedShippingValues readadvshipstring(const QString& fragment)
{
    AdvancedShippingValues values = advshipdefaults();
    const int domesticCount = static_cast<int>(advshipdomesticservices().size());
    const int internationalCount = static_cast<int>(advshipinternationalservices().size());
    bool found = false;
    const QString method = fragmentfield(fragment, QStringLiteral("&ShippingMethod1="), &found);
    if (found) {
        // The codes skip 13: a code above it sits one place further up the list.
        const std::int64_t n = asd::wholevalue(method);
        // Code 7 gives position 6 and code 14 gives position 12. Code 0 gives -1, which is taken
        // as no service; a result outside the list leaves the default in place.
        const std::int64_t position = n <= 13 ? n - 1 : n - 2;
        if (position == -1)
            values.domestic = -1;
        else if (position >= 0 && position < domesticCount)
            values.domestic = static_cast<int>(position);
    }
    values.first = fragmentfield(fragment, QStringLiteral("&ShippingAndHandling1="));
    values.additional = fragmentfield(fragment, QStringLiteral("&AdditionalShippingAndHandl="));
    const QString international = fragmentfield(fragment, QStringLiteral("&IntlShippingMethod1="), &found);
    if (found) {
        const std::int64_t v = asd::wholevalue(international);
        if (v > 50000) {
            // Codes from 50004 on sit one place nearer the start: 50001 gives position 0, 50002
            // gives 1 and 50004 gives 2. A code of 50000 or less does not get here and keeps the
            // default.
            const std::int64_t position = v >= 50004 ? v - 50002 : v - 50001;
            if (position >= 0 && position < internationalCount)
                values.international = static_cast<int>(position);
        }
        values.internationalFirst = fragmentfield(fragment, QStringLiteral("&IntlShippingAndHandling1="));
        values.internationalAdditional =
            fragmentfield(fragment, QStringLiteral("&IntlAdditionalShippingAndHandling1="));
    }
    const auto regions = valuelistentries(QStringLiteral("advship-shipto"));
    // The regions are read afresh, so the Worldwide tick set by the defaults has to go first.
    values.shipTo.fill(false);
    values.shipTo[0] = fragment.contains(regions.front().second);
    bool any = false;
    for (int box = 1; box < kShipToRegions && box < static_cast<int>(regions.size()); ++box) {
        if (fragment.contains(regions[static_cast<size_t>(box)].second)) {
            // Ticking through tickshipto clears Worldwide as well, so a fragment holding both
            // Worldwide and a region reads back as the region alone.
            tickshipto(values.shipTo, box, true);
            any = true;
        }
    }
    // A fragment without any named region, such as a purely domestic one, falls back to Worldwide.
    if (!any)
        values.shipTo[0] = true;
    return values;
}

void tickshipto(std::array<bool, kShipToRegions>& shipTo, int box, bool ticked)
{
    if (box < 0 || box >= kShipToRegions)
        return;
    shipTo[static_cast<size_t>(box)] = ticked;
    // Unticking changes just the one box, so all boxes may end up empty; no other is ticked in its
    // place.
    if (!ticked)
        return;
    if (box == 0) {
        for (int other = 1; other < kShipToRegions; ++other)
            shipTo[static_cast<size_t>(other)] = false;
    } else {
        shipTo[0] = false;
    }
}

QString advshipmissingcharge(const AdvancedShippingValues& values, int quantity)
{
    if (postnumber(values.first).isZero())
        return QStringLiteral("You must enter the charge for Domestic S&H 1st Item");
    // The additional-item charge matters only when more than one item is offered; with a quantity
    // of 1 it may stay at zero.
    if (quantity > 1 && postnumber(values.additional).isZero())
        return QStringLiteral("You must enter the charge for Domestic S&H Additional Items");
    // International shipping counts as wanted under the same test as in buildadvshipstring, a
    // first-item charge above 0, so a charge is not demanded for a part that would not be sent.
    const DecimalNumber international = postnumber(values.internationalFirst);
    if (!international.negative && !international.isZero() && postnumber(values.internationalAdditional).isZero()
        && quantity > 1)
        return QStringLiteral("You must enter the charge for International S&H Additional Items");
    return QString();
}

} // namespace bm
