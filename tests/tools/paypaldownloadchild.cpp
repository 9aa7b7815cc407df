// The payment processor's download run alone, as the seller's Download starts it, so that a test can
// kill it at any moment: `bm_paypaldownloadchild <application folder> <PayPal site> <period>`, the
// PayPal e-mail address and password on standard input, one a line (never on the command line). The
// installed eBay variables table of the application folder is the one used; "Remember Last Payment
// Downloaded" is on. Prints how the download ended.

#include "core/globals.h"
#include "core/settings.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentdownload.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/siteaddresses.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    bm::UnattendedDialogHost quiet([](bm::MsgButtons) { return bm::MsgResult::Ok; });
    bm::installDialogHost(&quiet);
    bm::g().apppath = QString::fromLocal8Bit(argv[1]);
    bm::setSiteAddressesForTests(bm::WebSites{QString(), QString(), QString::fromLocal8Bit(argv[2]), QString(), QString()});
    QTextStream in(stdin);
    bm::Settings& s = bm::settings();
    s.paypalemail = in.readLine();
    s.paypalpassword = in.readLine();
    s.pppremember = 1;
    bm::loadebayvars();

    bm::Grid details;
    bm::Grid links;
    bm::setupdetailsgrid(details);
    bm::setuplistgrid(links);
    bm::Transfer inet(QStringLiteral("Inet1"));
    inet.setRequestTimeout(10);
    QString lastpayment;
    bm::PaymentDownload download(details, links, inet, lastpayment, [](const QString&) {});
    const bm::DownloadResult result = download.downloadpaymentlinks(QString::fromLocal8Bit(argv[3]).toInt());
    std::puts(result.ending == bm::DownloadResult::Ending::Done ? "done" : "not done");
    return 0;
}
