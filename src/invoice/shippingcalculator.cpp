/*
 * Fills the calculator's size and state lists from two constant tables, looks up the code or ZIP
 * code behind a choice, and builds the query address. The lists and lookups read the same tables,
 * so they cannot drift apart. Building an address does not check it: shippingcalculatorallowed is
 * a separate question.
 */
#include "invoice/shippingcalculator.h"

#include "platform/desktop.h"
#include "platform/escapes.h"

#include <array>
#include <utility>

namespace bm {
namespace shippingcalculator_detail {

struct PackageSize {
    const char* entry;
    const char* code;
};
// Row order is part of the contract, since packagesizecode takes a position in this table: index 1
// gives "3".
constexpr std::array<PackageSize, 3> kPackageSizes = {{
    {"Normal: <=84 Inch Length + Girth", "2"},
    {"Large: >84 & <108 Inch Length + Girth", "3"},
    {"X Large: >108 & <130 Inch Length + Girth", "7"},
}};

constexpr std::array<std::pair<const char*, const char*>, 7> kStates = {{
    {"New York", "10001"},
    {"California", "90012"},
    {"Texas", "75501"},
    {"Illinois", "60657"},
    {"Florida", "33139"},
    {"Alaska", "99518"},
    {"Hawaii", "96815"},
}};

} // namespace shippingcalculator_detail

namespace scd = shippingcalculator_detail;

QStringList packagesizes()
{
    QStringList out;
    for (const scd::PackageSize& size : scd::kPackageSizes)
        out.append(QString::fromUtf8(size.entry));
    return out;
}

QString packagesizecode(int index)
{
    // An index of -1 or 3 ends here, before the cast to size_t could turn a negative one into a
    // huge position.
    if (index < 0 || index >= static_cast<int>(scd::kPackageSizes.size()))
        return QStringLiteral("1");
    return QString::fromUtf8(scd::kPackageSizes[static_cast<size_t>(index)].code);
}

QStringList destinationstates()
{
    QStringList out;
    for (const auto& [state, zip] : scd::kStates)
        out.append(QString::fromUtf8(state));
    return out;
}

QString destinationstatezip(const QString& state)
{
    for (const auto& [name, zip] : scd::kStates) {
        // The match is exact: "Texas" gives 75501, "texas" gives an empty string.
        if (state == QLatin1String(name))
            return QString::fromUtf8(zip);
    }
    return {};
}

QUrl shippingcalculatoraddress(const QString& site, const QString& sizecode, const QString& pounds,
                               const QString& ounces, const QString& origin, const QString& destination)
{
    const QString query = "length=&height=&width=&MT=" + percentEncoded(sizecode) + "&M=0&P=" + percentEncoded(pounds)
                          + "&O=" + percentEncoded(ounces) + "&OZ=" + percentEncoded(origin) + "&DZ="
                          + percentEncoded(destination) + "&x=28&y=8";
    QUrl address(site + QStringLiteral("/speed.asp"), QUrl::StrictMode);
    // Strict mode does not repair the query, so the values must already be percent-encoded above.
    address.setQuery(query, QUrl::StrictMode);
    return address;
}

bool shippingcalculatorallowed(const QUrl& address)
{
    // An empty site leaves just "/speed.asp", which has no host and is refused here.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    return address.scheme() == QLatin1String("https") || isLoopbackAddress(address);
}

} // namespace bm
