#pragma once

// Realistic sale records for the benchmarks, and a reporter that keeps each benchmark's time for the
// ratios the programs print. Every benchmark of a 100,000-record folder builds it from here, so
// their figures compare alike.

#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace bm::bench {

// Records of a folder: 100,000 unless the command line says "--records=N" (scripts/bench runs
// each program with 100,000 and with 1,000,000).
inline int kRecords = 100000;

// The record store calls up into the main window (a folder shown scrolls it to the top); the
// benchmarks have no window, so a stand-in answers that call and does nothing.
inline void standInMainWindow()
{
    if (!hooks().mainwindow.resetfromgridscroll.filled())
        hooks().mainwindow.resetfromgridscroll.fill([] {});
}

inline QString benchDateText(std::mt19937& rng, bool withTime)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(QLatin1String(months[rng() % 12]))
                       .arg(1 + static_cast<int>(rng() % 28), 2, 10, QLatin1Char('0'))
                       .arg(2003 + static_cast<int>(rng() % 4));
    if (withTime)
        text += QStringLiteral(" %1:%2:%3")
                    .arg(static_cast<int>(rng() % 24), 2, 10, QLatin1Char('0'))
                    .arg(static_cast<int>(rng() % 60), 2, 10, QLatin1Char('0'))
                    .arg(static_cast<int>(rng() % 60), 2, 10, QLatin1Char('0'));
    return text;
}

// "#######.00": no leading zero, so a value below one dollar starts with the point.
inline QString benchMoneyText(std::mt19937& rng, int maxDollars)
{
    const int dollars = static_cast<int>(rng() % static_cast<unsigned>(maxDollars));
    const int cents = static_cast<int>(rng() % 100);
    return (dollars ? QString::number(dollars) : QString()) + QStringLiteral(".%1").arg(cents, 2, 10, QLatin1Char('0'));
}

// A 60-character item title.
inline QString benchTitleText(std::mt19937& rng)
{
    static const char* const words[] = {"Vintage", "Sterling", "Silver", "Brooch", "Antique", "Oak", "Mantel",
                                        "Clock", "Signed", "First", "Edition", "Hardcover", "Lot", "of", "12",
                                        "Pottery", "Vase", "Hand", "Painted", "Porcelain", "Doll", "Mint", "in",
                                        "Box", "Rare", "Cast", "Iron"};
    QString title;
    while (title.size() < 60)
        title += QLatin1String(words[rng() % std::size(words)]) + QLatin1Char(' ');
    return title.left(60);
}

// The 56 cells of one sale record in default column order, filled as the program fills them: item
// numbers, titles, user IDs, dates, money, flags and a three-line status history.
inline QStringList benchRecordCells(std::mt19937& rng, int key)
{
    static constexpr QStringView money[] = {col::SubTotal,  col::Shipping,    col::Insurance,    col::PackingCharge,
                                            col::SalesTax,  col::OtherCharge, col::TotalCharges, col::AmountPaid,
                                            col::AmountDue, col::StartingBid, col::Commission,   col::ItemCost,
                                            col::EBayFees,  col::MiscFees,    col::Profit,       col::ReserveAmount};
    static constexpr QStringView flags[] = {col::RS, col::Store, col::DI,  col::FG,           col::FR,
                                            col::AR, col::CCR,   col::UNR, col::ManuallyAdded};
    const auto among = [](QStringView key, const auto& keys) {
        return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
    };
    const QString user = QStringLiteral("buyer_%1").arg(rng() % 20000);
    QStringList cells;
    for (const QString& k : SaleRecordKeys()) {
        QString v;
        if (k == col::ItemNumber)
            v = QString::number(4500000000LL + rng() % 99999999);
        else if (k == col::Description)
            v = benchTitleText(rng);
        else if (k == col::CurrentBid)
            v = benchMoneyText(rng, 2000);
        else if (k == col::UserID)
            v = user;
        else if (k == col::Rating)
            v = QString::number(rng() % 5000);
        else if (k == col::AuctionEnd)
            v = benchDateText(rng, true);
        else if (k == col::Status)
            v = QStringLiteral("Payment Received");
        else if (k == col::StatusDate)
            v = benchDateText(rng, false);
        else if (k == col::InvoiceNumber)
            v = QString::number(rng() % 90000);
        else if (k == col::Email)
            v = user + QStringLiteral("@example.com");
        else if (k == col::Qty || k == col::Bids)
            v = QString::number(1 + rng() % 9);
        else if (among(k, money))
            v = benchMoneyText(rng, 300);
        else if (k == col::ShipVia)
            v = QStringLiteral("USPS Priority Mail");
        else if (k == col::TrackingNumber)
            v = QStringLiteral("9102%1").arg(rng() % 1000000000, 18, 10, QLatin1Char('0'));
        else if (k == col::PaidVia)
            v = QStringLiteral("PayPal");
        else if (k == col::StatusHistory)
            v = QStringLiteral("Invoiced - %1\r\nPayment Received - %2\r\nShipped - %3")
                    .arg(benchDateText(rng, true), benchDateText(rng, true), benchDateText(rng, true));
        else if (k == col::ES || k == col::FGS || k == col::FRS)
            v = QString::number(rng() % 4);
        else if (among(k, flags))
            v = (rng() % 3 == 0) ? QStringLiteral("1") : QString();
        else if (k == col::VendorID || k == col::StockID)
            v = QStringLiteral("V%1").arg(rng() % 500);
        else if (k == col::Key)
            v = QString::number(key);
        cells.append(v);
    }
    return cells;
}

// A record grid: the default key row, then `count` records keyed firstKey .. firstKey + count - 1 in
// shuffled order, so that "Key" order is no sort order of the other columns. The same seed gives the
// same folder.
inline void fillBenchFolder(Grid& grid, int count, int firstKey, unsigned seed = 20050305)
{
    writeDefaultKeyRow(grid);
    grid.setRows(1);
    std::mt19937 rng(seed);
    std::vector<int> keys(static_cast<size_t>(count));
    std::iota(keys.begin(), keys.end(), firstKey);
    std::shuffle(keys.begin(), keys.end(), rng);
    Grid::UpdateGuard guard(grid);
    for (int key : keys)
        grid.AddItem(benchRecordCells(rng, key));
}

// Prints as the console reporter does and keeps each run's time per iteration, and the message of
// each run that stopped with an error (SkipWithError): such a run has no time.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                m_failures[run.benchmark_name()] = run.error_message;
            else
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Each run that stopped with an error, by name, with its message.
    const std::map<std::string, std::string>& failures() const { return m_failures; }

    // Run names carry their options ("BM_LoadGrid/min_time:2.000"), so a run is found by the start
    // of its name; -1 when it did not run or failed.
    double timeOf(const std::string& prefix) const
    {
        for (const auto& [name, time] : m_times) {
            if (name.rfind(prefix, 0) == 0)
                return time;
        }
        return -1.0;
    }

    // a / b, or -1 when either did not run.
    double ratio(const std::string& a, const std::string& b) const
    {
        const double ta = timeOf(a), tb = timeOf(b);
        return (ta > 0 && tb > 0) ? ta / tb : -1.0;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, std::string> m_failures;
};

} // namespace bm::bench
