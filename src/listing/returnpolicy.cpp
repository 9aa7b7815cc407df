/*
 * Looks up the codes of a chosen return period and refund kind in the value lists and builds the
 * sell-form fragment from them. The same lists supply the texts offered, so a text taken from them
 * has its code.
 */
#include "listing/returnpolicy.h"

#include "listing/valuelists.h"

namespace bm {

namespace returnpolicy_detail {

// The match is exact, case included; a text that is no entry gives an empty code.
QString code(const char* list, const QString& text)
{
    for (const auto& [entry, code] : valuelistentries(QLatin1String(list))) {
        if (entry == text)
            return code;
    }
    return QString();
}

} // namespace returnpolicy_detail

QStringList returnperiods(bool uk)
{
    QStringList out;
    for (const auto& [text, code] : valuelistentries(QStringLiteral("return-days"))) {
        // The UK site takes no return period shorter than a week.
        if (!(uk && text == QLatin1String("3 Days")))
            out << text;
    }
    return out;
}

QStringList returnrefunds()
{
    return valuelisttexts(QStringLiteral("return-refund"));
}

QString returnpolicystring(const QString& period, const QString& refund)
{
    return QStringLiteral("&attr2135_3803=32040&attr2135_3804=%1&attr2135_3805=%2")
        .arg(returnpolicy_detail::code("return-days", period), returnpolicy_detail::code("return-refund", refund));
}

} // namespace bm
