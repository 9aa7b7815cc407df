#pragma once

#include "platform/textvalues.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace bm {

// The comparison chosen in the report tool; None when no option is selected (a criteria file may
// say so): then nothing matches.
enum class ReportComparison { None, Equal, AtLeast, AtMost, Contains };

// The value of the Status list that stands for a record without a status.
QString blankstatustext();

// The one criterion of the report tool: a result-grid field, a comparison and a value.
struct ReportCriterion {
    QString field;
    QString value;
    ReportComparison comparison = ReportComparison::Equal;
};

// Whether the value compares as a number: it starts with one (0 and negative numbers too).
bool isnumber(const QString& value);
// Whether a record cell (as the search hands it over, unsold money already cleared) meets the
// criterion. A number compares by value; other text exactly, "=>" and "<=" by character code;
// "Contains" asks every word of the value (split at single spaces) to occur in the cell, letter
// case ignored. The Status value ">>Blank Status<<" with "=" matches an empty status.
bool criterionmatches(const ReportCriterion& criterion, const QString& cell);

// The same test with the value read once, for a search that tests many records.
class CriterionTest
{
public:
    explicit CriterionTest(const ReportCriterion& criterion);
    bool matches(const QString& cell) const;

private:
    ReportCriterion m_criterion;
    bool m_blankStatus = false;
    bool m_number = false;
    DecimalNumber m_value;
    QStringList m_words;
};

// "Contains" with a number on a field that is no text field becomes "=" when Start is clicked.
ReportComparison comparisonatstart(const ReportCriterion& criterion);

// A record date cell ("mmm-dd-yyyy" with or without a time); empty when it is no date.
std::optional<QDate> recorddate(QStringView text);
// The same as a day number (QDate::toJulianDay), read without a time zone.
std::optional<qint64> recordday(QStringView text);

// The report period: From and To as days (time of day does not count).
struct ReportPeriod {
    QDate from;
    QDate to;
    bool contains(const QDate& day) const { return day >= from && day <= to; }
    bool containsDay(qint64 day) const { return day >= from.toJulianDay() && day <= to.toJulianDay(); }
    // Archive years searched: from the year before From to the year after To.
    bool coversArchiveYear(int year) const { return year >= from.year() - 1 && year <= to.year() + 1; }
};

} // namespace bm
