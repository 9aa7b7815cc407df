#pragma once

#include "../reports/reportkit.h"

#include "fees/reportperiod.h"
#include "fees/salesgrid.h"

namespace bm::salestest {

using storekit::Cells;
using reports_test::records;
using reports_test::writeFolder;
using reports_test::writeMonth;

// The column of the sales grid, top to bottom below the key row.
inline QStringList column(const Grid& sales, QStringView key)
{
    QStringList texts;
    for (int r = 1; r < sales.Rows(); ++r)
        texts.append(sales.text(r, key));
    return texts;
}

// The report tool's application folder and folder tree, with \Reports\Fees and \Reports\Sales, an
// empty sales grid and the clock in 2005.
class SalesTest : public reports_test::ReportTest
{
protected:
    void SetUp() override
    {
        reports_test::ReportTest::SetUp();
        for (const char* sub : {"Reports/Fees", "Reports/Sales"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        clock().setNow(QDateTime(QDate(2005, 3, 15), QTime(10, 0)));
        initializesalesgrid(sales);
    }

    Grid sales;
};

} // namespace bm::salestest
