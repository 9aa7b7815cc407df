#pragma once

#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "fees/feeledger.h"
#include "platform/grid.h"
#include "web/ebayvars.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace bm::feestest {

// The markers of the account status pages: every value sits in a cell <TD ...>value</TD>, an item
// number inside its link.
inline const QStringList kFeeVars = {
    "accountstatus_url\thttp://127.0.0.2:9/ws/accountstatus?user=[USERID]&from=[M1]/[D1]/[Y1]&to=[M2]/[D2]/[Y2]"
    "&skip=[SKIP]\t<A HREF=\"next\">\t<!-- account status -->",
    "accountstatus_table\t<TR class=\"fee\">\t</TR>",
    "astatus_table_itemnumber\t2",
    "astatus_table_date\t1",
    "astatus_table_fee\t5",
    "astatus_table_feetype\t3",
    "astatus_itemnumber\t<A HREF=\t/A>\t>\t<",
    "astatus_date\t<TD\t/TD>\t>\t<",
    "astatus_fee\t<TD\t/TD>\t>\t<",
    "astatus_feetype\t<TD\t/TD>\t>\t<",
    "notafee\tpayment\tinvoice\t\t\t",
};

// Shows the status's folder as a load that failed leaves it: something that is no file stands where
// its file belongs, so it cannot be read, and the grid holds nothing of it to save. Answers the path.
inline QString showFolderThatCannotBeLoaded(const QString& folderKey)
{
    g().currentfolderkey = folderKey;
    const QString path = folderfilepath(folderKey);
    EXPECT_TRUE(QDir().mkpath(path));
    test::ScriptedDialogHost host;
    host.expectMessage(test::containing(QStringLiteral("Error Loading Data")), test::TextMatch(), MsgResult::Ok);
    EXPECT_FALSE(loadfolder(folderKey));
    EXPECT_FALSE(gridloadedwhole(fromgrid()));
    return path;
}

// An application folder with the folders the fee work writes into, and the eBay variables of the
// fee pages.
class FeesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = bm::test::dataHome() + QStringLiteral("/app");
        for (const char* sub : {"Config", "Data", "Reports/Fees", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        Grid& vars = ebayvarsgrid();
        vars.Clear();
        vars.setCols(6);
        vars.setRows(1);
        for (const QString& line : kFeeVars) {
            QStringList cells = line.split(QLatin1Char('\t'));
            while (cells.size() < 6)
                cells.append(QString());
            vars.AddItem(cells);
        }
        setupfeesgrid(ledger);
    }
    void TearDown() override { clearebayvars(); }

    // Column `col` of the key's row, as a changed table would have it.
    static void setVar(const QString& key, int col, const QString& value)
    {
        Grid& vars = ebayvarsgrid();
        vars.setTextMatrix(vars.FindRow(key, 1, 0), col, value);
    }

    void addFee(const QString& date, const QString& item, const QString& type, const QString& amount)
    {
        QStringList cells(ledger.Cols());
        cells[ledger.colIndexOf(feecol::ReferenceDate)] = date;
        cells[ledger.colIndexOf(feecol::ItemNumber)] = item;
        cells[ledger.colIndexOf(feecol::FeeCreditType)] = type;
        cells[ledger.colIndexOf(feecol::Amount)] = amount;
        ledger.AddItem(cells);
    }
    // The ledger rows as "date|item|type|amount", top to bottom.
    QStringList ledgerRows() const
    {
        QStringList rows;
        for (int r = 1; r < ledger.Rows(); ++r) {
            rows.append(ledger.text(r, feecol::ReferenceDate) + '|' + ledger.text(r, feecol::ItemNumber) + '|'
                        + ledger.text(r, feecol::FeeCreditType) + '|' + ledger.text(r, feecol::Amount));
        }
        return rows;
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Grid ledger;
};

} // namespace bm::feestest
