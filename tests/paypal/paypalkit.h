#pragma once

#include "support/valueprinters.h"
#include "web/webtestenv.h"

#include "core/settings.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentdownload.h"
#include "platform/grid.h"
#include "platform/transfer.h"
#include "sim/world.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <set>

namespace bm::paypaltest {

// The PayPal site of the simulator with the demo seller, the served eBay variables table installed,
// the seller's PayPal e-mail address and password set, and the application folders a download
// writes into.
class PayPalTest : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        for (const char* sub : {"Data", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        sim->loadScenario(QStringLiteral("demo"));
        installServedTable();
        const sim::World w = sim->state();
        settings().paypalemail = w.paypalEmail;
        settings().paypalpassword = w.paypalPassword;
        settings().paypalgetaddress = 1;
        setupdetailsgrid(details);
        setuplistgrid(links);
    }

    // A download of the period as the processor window runs it, into `details`.
    DownloadResult download(int period = 2)
    {
        details.setRows(1);
        PaymentDownload run(details, links, inet, lastpayment, [this](const QString& text) { statuses.append(text); });
        return run.downloadpaymentlinks(period);
    }

    // The payments the simulator lists for a period of days (newest first), refunded ones included.
    std::vector<sim::SimPayment> paymentsWithin(int days) const
    {
        std::vector<sim::SimPayment> out;
        const sim::World w = sim->state();
        for (const sim::SimPayment& p : w.payments()) {
            if (p.at >= w.now().addDays(-days))
                out.push_back(p);
        }
        return out;
    }
    // The references of the payments of the table, each once, and how many payment rows name them.
    static std::multiset<QString> references(const Grid& table)
    {
        std::multiset<QString> refs;
        for (int r = 1; r < table.Rows(); ++r)
            refs.insert(table.text(r, detailcol::REF));
        return refs;
    }
    // The first row of a payment in the table, -1 when it has none.
    static int rowOf(const Grid& table, const QString& ref)
    {
        for (int r = 1; r < table.Rows(); ++r) {
            if (table.text(r, detailcol::REF) == ref)
                return r;
        }
        return -1;
    }
    static QString fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The seller signed in to eBay as well, with both clocks agreeing (the world loaded at that time).
    void readyForEbay()
    {
        readyForSignIn();
        sim->loadScenario(QStringLiteral("demo"));
        installServedTable();
        settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
    }
    // The requests the PayPal site received, by path with query.
    QStringList paypalRequests() const
    {
        QStringList paths;
        for (const sim::LoggedRequest& r : sim->requests()) {
            if (r.site == QLatin1String("paypal"))
                paths.append(r.path);
        }
        return paths;
    }

    Grid details;
    Grid links;
    Transfer inet{QStringLiteral("Inet1")};
    QString lastpayment;
    QStringList statuses;
};

} // namespace bm::paypaltest
