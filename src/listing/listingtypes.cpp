/*
 * Keeps the table of listing types and finds a type by its text or its code. The two optional
 * lookups return a copy or nothing, while listingtypeforopening always returns a reference into
 * the static table.
 */
#include "listing/listingtypes.h"

#include "core/casefile.h"
#include "core/globals.h"

namespace bm {

const std::vector<ListingType>& listingtypes()
{
    // The positions matter: listingtypeforopening takes 0 as store, 1 as regular and 2 as fixed
    // price, so a new order would change its answers.
    static const std::vector<ListingType> types = {
        {QStringLiteral("Store"), QStringLiteral("Store Item"), QStringLiteral("7"),
         QStringLiteral("post_store_defaults.cfg")},
        {QStringLiteral("Regular"), QStringLiteral("Auction Item"), QStringLiteral("0"),
         QStringLiteral("post_regular_defaults.cfg")},
        {QStringLiteral("Fixed Price"), QStringLiteral("Fixed Price Item"), QStringLiteral("9"),
         QStringLiteral("post_fixed_defaults.cfg")},
    };
    return types;
}

std::optional<ListingType> listingtypeoftext(const QString& text)
{
    for (const ListingType& type : listingtypes()) {
        if (type.text == text)
            return type;
    }
    return std::nullopt;
}

std::optional<ListingType> listingtypeofcode(const QString& code)
{
    const QString wanted = code.isEmpty() ? QStringLiteral("0") : code;
    for (const ListingType& type : listingtypes()) {
        if (type.code == wanted)
            return type;
    }
    return std::nullopt;
}

const ListingType& listingtypeforopening(const QString& code)
{
    const std::vector<ListingType>& types = listingtypes();
    if (code == types[0].code)
        return types[0];
    if (code == types[2].code)
        return types[2];
    // A code such as "5" ends here as regular, whereas listingtypeofcode gives none for it.
    return types[1];
}

QString defaultsfilepath(const ListingType& type)
{
    return casefile(g().apppath, QStringLiteral("Post/Config/") + type.defaultsFile);
}

} // namespace bm
