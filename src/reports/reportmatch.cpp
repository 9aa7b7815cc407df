/*
 * Decides whether a record's cell meets the report tool's criterion, and reads record dates as
 * days. CriterionTest prepares the value once, as a number and as upper-case words, and matches
 * then picks the comparison; criterionmatches builds such a test for a single cell.
 */
#include "reports/reportmatch.h"

#include "platform/textvalues.h"
#include "reports/reportvalues.h"

#include <QStringList>

#include <algorithm>

namespace bm {

QString blankstatustext()
{
    return QStringLiteral(">>Blank Status<<");
}

bool isnumber(const QString& value)
{
    return startswithnumber(value);
}

CriterionTest::CriterionTest(const ReportCriterion& criterion)
    : m_criterion(criterion)
    , m_blankStatus(criterion.comparison == ReportComparison::Equal && criterion.field == QLatin1String("Status")
                    && criterion.value == blankstatustext())
    , m_number(isnumber(criterion.value))
    , m_value(reportnumber(criterion.value))
{
    // An empty value gives one empty word, which every cell contains, so "Contains" then matches
    // everything.
    for (const QString& word : criterion.value.split(QLatin1Char(' ')))
        m_words.append(word.trimmed().toUpper());
}

bool CriterionTest::matches(const QString& cell) const
{
    const QString& value = m_criterion.value;
    switch (m_criterion.comparison) {
    case ReportComparison::None:
        return false;
    case ReportComparison::Contains: {
        const QString upper = cell.toUpper();
        return std::all_of(m_words.cbegin(), m_words.cend(), [&](const QString& w) { return upper.contains(w); });
    }
    case ReportComparison::Equal:
        // Tested first, as the marker text would otherwise be compared with the cell literally.
        if (m_blankStatus)
            return cell.trimmed().isEmpty();
        // The criterion's value alone decides on a numeric comparison; the cell is then read as a
        // number whatever it holds.
        if (m_number)
            return comparenumbers(reportnumber(cell), m_value) == 0;
        return cell == value;
    case ReportComparison::AtLeast:
        if (m_number)
            return comparenumbers(reportnumber(cell), m_value) >= 0;
        return QStringView(cell).compare(value, Qt::CaseSensitive) >= 0;
    case ReportComparison::AtMost:
        if (m_number)
            return comparenumbers(reportnumber(cell), m_value) <= 0;
        return QStringView(cell).compare(value, Qt::CaseSensitive) <= 0;
    }
    return false;
}

bool criterionmatches(const ReportCriterion& criterion, const QString& cell)
{
    return CriterionTest(criterion).matches(cell);
}

ReportComparison comparisonatstart(const ReportCriterion& criterion)
{
    static const QStringList textFields{QStringLiteral("Description"), QStringLiteral("UserID"),
                                        QStringLiteral("Vendor ID"), QStringLiteral("Stock ID"),
                                        QStringLiteral("Email")};
    // "Contains" 12 on "Qty" turns into "=" 12 and so no longer finds 112, while on "Stock ID" it
    // still finds every text with 12 in it.
    if (criterion.comparison == ReportComparison::Contains && isnumber(criterion.value)
        && !textFields.contains(criterion.field))
        return ReportComparison::Equal;
    return criterion.comparison;
}

std::optional<QDate> recorddate(QStringView text)
{
    return parseDateText(text);
}

std::optional<qint64> recordday(QStringView text)
{
    const std::optional<std::int64_t> seconds = dateTimeTextSeconds(text);
    if (!seconds)
        return std::nullopt;
    // Dividing by the seconds of a day drops the time of day. The period's containsDay compares
    // the result with Julian day numbers.
    return *seconds / 86400;
}

} // namespace bm
