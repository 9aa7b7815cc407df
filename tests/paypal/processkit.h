#pragma once

#include "support/valueprinters.h"
#include "support/testenv.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "invoice/invoicenumbers.h"
#include "invoice/ui/startingnumber.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentrun.h"
#include "paypal/ui/pppbadform.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace bm::processtest {

using Cells = std::vector<std::pair<QString, QString>>;

// A seller's application folder with the default statuses, status folders written from fixtures,
// the invoice counter at 1000 and a detail table to fill with payments.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = test::dataHome() + QStringLiteral("/app");
        for (const char* sub : {"Data", "Config", "Troubleshooting", "AddressInfo"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        resetStatusTable();
        const std::vector<QStringList>& rows = defaultStatusTableRows();
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            brindgrid().AddItem(rows[i]);
        writeFileAtomically(invoicecounterpath(), invoicecounterbytes(1000));
        writeDefaultKeyRow(fromgrid());
        fromgrid().setFixedRows(1);
        writeDefaultKeyRow(togrid());
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        settings().keepsamefolder = false;
        settings().pppapplyfees = 1;
        settings().pppmarkuncleared = 0;
        settings().pppapplydiscount = 1;
        setupdetailsgrid(details);
        setuplistgrid(combines);
        unprocessed.setCols(4);
        unprocessed.setRows(1);
        unprocessed.setFixedRows(1);
        int c = 0;
        for (QStringView key : {pppcol::PaymentStatus, pppcol::DateOfPayment, pppcol::PaymentAmount, pppcol::REF}) {
            unprocessed.setTextMatrix(0, c, key.toString());
            unprocessed.setColKey(c++, key.toString());
        }
    }

    static QString key(const QString& status) { return QStringLiteral("ST-") + status; }

    // A folder file of these records; each record a sold sale of one unit ("ES" 3, "Qty" 1) unless it says otherwise.
    static void folder(const QString& status, const std::vector<Cells>& records)
    {
        Grid grid;
        writeDefaultKeyRow(grid);
        for (const Cells& cells : records) {
            grid.setRows(grid.Rows() + 1);
            const int row = grid.Rows() - 1;
            grid.setText(row, u"ES", QStringLiteral("3"));
            grid.setText(row, u"Qty", QStringLiteral("1"));
            for (const auto& [k, text] : cells)
                grid.setText(row, k, text);
        }
        grid.SaveGrid(folderfilepath(key(status)));
    }
    // The records of a folder file as they are on disk, by key.
    static std::vector<std::map<QString, QString>> records(const QString& status)
    {
        std::vector<std::map<QString, QString>> out;
        const QString path = folderfilepath(key(status));
        if (!QFile::exists(path))
            return out;
        Grid grid;
        grid.LoadGrid(path);
        grid.setColKeysFromRow0();
        for (int r = 1; r < grid.Rows(); ++r) {
            std::map<QString, QString> rec;
            for (int c = 0; c < grid.Cols(); ++c)
                rec[grid.ColKey(c)] = grid.TextMatrix(r, c);
            out.push_back(std::move(rec));
        }
        return out;
    }
    // The record of that item in a folder file; empty when it is not there.
    static std::map<QString, QString> record(const QString& status, const QString& item)
    {
        for (auto& rec : records(status)) {
            if (rec[QStringLiteral("Item #")] == item)
                return rec;
        }
        return {};
    }
    // An inventory of one item, saved: "Mug", catalogue number "C-7", 5 in stock at 4.00 each.
    static void stockMugs()
    {
        setupinventorygrid(inventorygrid());
        inventorygrid().setRows(2);
        setinvcell(inventorygrid(), 1, invcol::Item, QStringLiteral("Mug"));
        setinvcell(inventorygrid(), 1, invcol::Catalogue, QStringLiteral("C-7"));
        setinvcell(inventorygrid(), 1, invcol::QtyIn, QStringLiteral("5"));
        setinvcell(inventorygrid(), 1, invcol::UnitCost, QStringLiteral("4.00"));
        inventorygrid().SaveGrid(inventorydatafile());
    }
    // A payment row; the first row of a payment carries its amount, status and buyer.
    int payment(const Cells& cells)
    {
        const int row = appenddetailrow(details);
        details.setText(row, u"Status", QStringLiteral("Completed"));
        details.setText(row, u"Date", QStringLiteral("Dec-10-2026"));
        for (const auto& [k, text] : cells)
            details.setText(row, k, text);
        return row;
    }
    // The run as Process starts it, over the folder shown as the program shows it: read from its file.
    ProcessOutcome run()
    {
        loadfolder(g().currentfolderkey);
        statuses.clear();
        return processpayments(details, combines, unprocessed, [this](const QString& text) { statuses.append(text); },
                               askStartingInvoiceNumber);
    }
    // The unprocessed list: reference -> (status, amount).
    std::map<QString, std::pair<QString, QString>> listed() const
    {
        std::map<QString, std::pair<QString, QString>> out;
        for (int r = 1; r < unprocessed.Rows(); ++r)
            out[unprocessed.text(r, pppcol::REF)] = {unprocessed.text(r, pppcol::PaymentStatus),
                                                     unprocessed.text(r, pppcol::PaymentAmount)};
        return out;
    }

    Grid details;
    Grid combines;
    Grid unprocessed;
    QStringList statuses;
};

} // namespace bm::processtest
