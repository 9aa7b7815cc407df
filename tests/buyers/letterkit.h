#pragma once

#include "invoice/recordskit.h"

#include "buyers/buyershooks.h"
#include "buyers/ui/buyerwindowhooks.h"
#include "buyers/formletterrows.h"
#include "buyers/mailsettings.h"
#include "buyers/sentletters.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicetransfer.h"
#include "support/smtpserver.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace bm::letterkit {

inline const QString kBuyer = QStringLiteral("tinkerbell_42");
inline const QString kBuyerEmail = QStringLiteral("tink@example.net");

// The demo buyer's two sold records in "Current & Recent", not invoiced yet, with the letters,
// the invoice counter, the seller's address and the mail set up: letters go by the seller's own
// mail to the local SMTP server at `smtpPort` without the mail client's window (0: no server). The
// application folder is the test's own, or `folder`.
inline void readyForLetters(int smtpPort, const QString& buyer = kBuyer, const QString& email = kBuyerEmail,
                            const QString& folder = QString())
{
    recordskit::freshRecords();
    if (!folder.isEmpty()) {
        g().apppath = folder;
        for (const char* sub : {"Config", "Data"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        createdefaultshippers();
        createdefaultpaymethods();
    }
    QDir(g().apppath + QStringLiteral("/FormLetters")).removeRecursively();
    for (const char* sub : {"FormLetters", "Troubleshooting", "Icons"})
        QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
    fillbuyershooks();
    fillbuyerwindowhooks();
    createdefaultformletters();
    QFile counter(invoicecounterpath());
    if (counter.open(QIODevice::WriteOnly))
        counter.write(invoicecounterbytes(1000));
    counter.close();
    g().selleraddress = QStringLiteral("Sam Seller\r\n1 Shop St\r\nTown, NY 10001");
    Settings& s = settings();
    s.emailsetupdone = true;
    s.useebaymail = 0;
    s.showmailclient = 0;
    s.promotead = false;
    s.selleremail = QStringLiteral("seller@example.com");
    if (smtpPort > 0)
        savemailsettings(MailSettings{QStringLiteral("127.0.0.1"), smtpPort, SmtpSecurity::None, QString()}, std::nullopt);
    const QByteArray id = buyer.toUtf8();
    const QByteArray mail = email.toUtf8();
    recordskit::showFolder(QStringLiteral("Current & Recent"),
                           {{{"Item #", "4500123401"}, {"Description", "Brass ship's clock"}, {"Qty", "1"},
                             {"Current Bid", "24.50"}, {"Shipping", "4.00"}, {"UserID", id.constData()},
                             {"Email", mail.constData()}, {"Status", "Congratulations Sent"},
                             {"Status Date", "Mar-02-2024"}, {"ES", "3"}, {"Ship Via", "Priority Mail"},
                             {"Auction End", "Mar-01-2024 18:00:00"},
                             {"Status History", "Congratulations Sent Mar-02-2024\r\n"}, {"Key", "501"}},
                            {{"Item #", "4500123402"}, {"Description", "Pair of pewter candlesticks"}, {"Qty", "1"},
                             {"Current Bid", "18.00"}, {"UserID", id.constData()}, {"Email", mail.constData()},
                             {"Status", "Congratulations Sent"}, {"Status Date", "Mar-02-2024"}, {"ES", "3"},
                             {"Ship Via", "Priority Mail"}, {"Auction End", "Mar-01-2024 18:00:00"},
                             {"Status History", "Congratulations Sent Mar-02-2024\r\n"}, {"Key", "502"}}});
}

// The invoice window on the buyer's records, as the opener of invoices fills it, shown and active.
inline invoiceform& openInvoice()
{
    invoiceform& form = getinvoiceform();
    form.initialize();
    for (int r = 1; r < fromgrid().Rows(); ++r) {
        std::optional<Failure> told;
        copyrecordtoinvoicegrid(form.items(), fromgrid(), r, g().currentfolderkey, true, QStringLiteral("test"), told);
    }
    form.activatestuff();
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return form;
}

// The column of every item row of the window.
inline QStringList itemCells(const invoiceform& form, const char* key)
{
    QStringList cells;
    for (int r = 1; r < form.items().Rows(); ++r) {
        if (!form.items().text(r, QStringLiteral("Key")).isEmpty())
            cells << form.items().text(r, QString::fromUtf8(key));
    }
    return cells;
}

} // namespace bm::letterkit
