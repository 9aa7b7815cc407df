#include "reports/reportmatch.h"

#include "platform/textvalues.h"
#include "reports/reportvalues.h"

#include <QStringList>

namespace bm {

QString blankstatustext()
{
    return QStringLiteral(">>Blank Status<<");
}

bool isnumber(const QString& value)
{
    return startswithnumber(value);
}

bool criterionmatches(const ReportCriterion& criterion, const QString& cell)
{
    const QString& value = criterion.value;
    switch (criterion.comparison) {
    case ReportComparison::None:
        return false;
    case ReportComparison::Contains: {
        const QString upper = cell.toUpper();
        const QStringList words = value.split(QLatin1Char(' '));
        for (const QString& word : words) {
            if (!upper.contains(word.trimmed().toUpper()))
                return false;
        }
        return true;
    }
    case ReportComparison::Equal:
        if (criterion.field == QLatin1String("Status") && value == blankstatustext())
            return cell.trimmed().isEmpty();
        if (isnumber(value))
            return comparenumbers(reportnumber(cell), reportnumber(value)) == 0;
        return cell == value;
    case ReportComparison::AtLeast:
        if (isnumber(value))
            return comparenumbers(reportnumber(cell), reportnumber(value)) >= 0;
        return QStringView(cell).compare(value, Qt::CaseSensitive) >= 0;
    case ReportComparison::AtMost:
        if (isnumber(value))
            return comparenumbers(reportnumber(cell), reportnumber(value)) <= 0;
        return QStringView(cell).compare(value, Qt::CaseSensitive) <= 0;
    }
    return false;
}

ReportComparison comparisonatstart(const ReportCriterion& criterion)
{
    static const QStringList textFields{QStringLiteral("Description"), QStringLiteral("UserID"),
                                        QStringLiteral("Vendor ID"), QStringLiteral("Stock ID"),
                                        QStringLiteral("Email")};
    if (criterion.comparison == ReportComparison::Contains && isnumber(criterion.value)
        && !textFields.contains(criterion.field))
        return ReportComparison::Equal;
    return criterion.comparison;
}

std::optional<QDate> recorddate(QStringView text)
{
    return parseDateText(text);
}

} // namespace bm
