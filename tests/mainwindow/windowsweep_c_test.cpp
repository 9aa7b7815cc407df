#include "mainwindow/windowsweep.h"

#include "buyers/ui/secondchanceform.h"
#include "buyers/underbidders.h"
#include "web/ebayvars.h"
#include "web/webglobals.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace bm::windowsweep_test {

// The windows that talk to eBay's pages: the feedback download's window, and the invoice's letter
// sent as eBay member mail (its preview and its progress window), and the questions before a letter
// or a second-chance offer goes or a letter is saved. A test of its own: the mail settings and the
// eBay pages these use are this test's alone.
QStringList groupCForms()
{
    return {u"feedbackform"_s, u"ebayemailform"_s, u"mailsendform"_s};
}

namespace {

// Those of the group the sweep has no walk to yet.
const QStringList kGroupCNoWalkYet;

// An eBay mail page that answers each post only once the walk lets it: the progress window stays up
// while the mail goes, however slowly the machine paints it.
class HeldMailPage
{
public:
    HeldMailPage() { m_server.listen(QHostAddress::LocalHost); }
    QString address() const { return u"http://127.0.0.1:%1/mail"_s.arg(m_server.serverPort()); }
    // Answers the posts that have come whole with eBay's words that the mail went; false while none has
    // (a post closed before it is read whole would reach the program as a broken connection).
    bool answer()
    {
        while (QTcpSocket* post = m_server.nextPendingConnection())
            m_held.emplace_back(post, QByteArray());
        bool answered = false;
        for (auto held = m_held.begin(); held != m_held.end();) {
            auto& [post, request] = *held;
            request += post->readAll();
            const qsizetype head = request.indexOf("\r\n\r\n");
            static const QRegularExpression length(u"(?im)^content-length:\\s*(\\d+)"_s);
            const QRegularExpressionMatch body = length.match(QString::fromLatin1(request.left(head)));
            if (head < 0 || request.size() < head + 4 + (body.hasMatch() ? body.captured(1).toLongLong() : 0)) {
                ++held;
                continue;
            }
            const QByteArray page = "<html><body>Your message has been sent</body></html>";
            post->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(page.size()) + "\r\n\r\n" + page);
            post->disconnectFromHost();
            held = m_held.erase(held);
            answered = true;
        }
        return answered;
    }

private:
    QTcpServer m_server;
    std::vector<std::pair<QTcpSocket*, QByteArray>> m_held;
};

// The letter picked from the invoice window's Send Email list, as eBay member mail or by the mail
// route, with the preview or without.
Walk letter(bool member, bool preview)
{
    return then(select(button("Invoice")), {[member, preview](mainform&) {
                                                settings().useebaymail = member ? 1 : 0;
                                                settings().showmailclient = preview ? 1 : 0;
                                                return true;
                                            },
                                            toolIn("invoiceform", "Send Email", true),
                                            // The second letter of the list, chosen with the keys.
                                            [](mainform&) {
                                                QWidget* list = QApplication::activePopupWidget();
                                                if (!list || !list->windowHandle() || !list->windowHandle()->isExposed())
                                                    return false;
                                                lastInput().start();
                                                runTool({u"xdotool"_s, u"key"_s, u"Down"_s, u"Down"_s, u"Return"_s});
                                                return true;
                                            }});
}

// Retrieve UnderBidders, its boxes answered: on pages nothing answers its sign-in fails, and the window
// then lets offers be sent. The underbidder stands in for the one a bid history would list.
Act underbidderRetrieved()
{
    return [](mainform&) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                clickOn(*ok);
            return false;
        }
        auto* form = qobject_cast<secondchanceform*>(topWindow(u"secondchanceform"_s));
        auto* send = form ? form->findChild<QPushButton*>(u"Command1"_s) : nullptr;
        if (!send || !send->isEnabled())
            return false;
        Grid& offers = form->offers();
        offers.setRows(2);
        offers.setText(1, offercol::Item, fromgrid().text(1, u"Item #"_s));
        offers.setText(1, offercol::Description, fromgrid().text(1, u"Description"_s));
        offers.setText(1, offercol::UserID, u"carl"_s);
        offers.setText(1, offercol::Bid, u"$9.00"_s);
        return true;
    };
}

// A click on the first underbidder of the offers window.
Act firstUnderbidder()
{
    return [](mainform&) {
        QWidget* form = topWindow(u"secondchanceform"_s);
        auto* view = form ? form->findChild<QAbstractItemView*>(u"offersgrid"_s) : nullptr;
        const QModelIndex first = view ? view->model()->index(0, 0) : QModelIndex();
        if (!first.isValid() || view->visualRect(first).isEmpty())
            return false;
        clickOn(*view->viewport(), view->visualRect(first).center());
        return true;
    };
}

TEST_F(WindowSweep, MemberMailWindowsPaintAndFit)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    for (int row = 1; row <= 2; ++row)
        fromgrid().setText(row, u"Email"_s, fromgrid().text(row, u"UserID"_s) + u"@example.com"_s);
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    fromgrid().setSelectedRows({1, 2});
    HeldMailPage page;
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(6);
    vars.setRows(1);
    vars.AddItem({u"ebayemail"_s, page.address(), u"to=[OTHERUSERID]&subject=[SUBJECT]&body=[BODY]"_s,
                  u"Your message has been sent"_s, QString(), QString()});
    // A feedback page that cannot be reached: nothing listens on that port.
    vars.AddItem({u"fb_url"_s, u"http://127.0.0.1:9/feedback?user=[USERID]"_s, QString(), QString(), QString(), QString()});
    vars.AddItem({u"signin_good"_s, QString(), QString(), QString(), QString(), QString()});
    // No promotion line under the letters: sent by the mail route, they ask for it.
    vars.AddItem({u"promote"_s, QString(), QString(), QString(), QString(), QString()});
    const std::unique_ptr<void, void (*)(void*)> cleared(&vars, [](void*) { clearebayvars(); });
    // Set up for member mail and signed in: the letter goes to the post at once.
    settings().emailsetupdone = 1;
    g().selleraddress = u"Seller\r\n1 Main St\r\nTown"_s;
    webg().ebaypass = u"secret"_s;
    const auto shown = [](const char* box) {
        return [box = u'"' + QString::fromUtf8(box) + u'"'](mainform&) { return topWindow(box) != nullptr; };
    };
    // The feedback download fails on its page first: the walks after it find the program as usable.
    Sweeper sweeper(*window,
                    {then(menu("fbr"), {answerBox("Confirm Download Feedback", QMessageBox::Yes)}),
                     letter(true, true),
                     // By the mail route the seller is asked first.
                     letter(false, false),
                     // A stored letter saved from the letter editor's File menu.
                     then(menu("editformltr"), {[](mainform&) {
                                                    if (!topWindow(u"formletterform"_s))
                                                        return false;
                                                    pressKey(u"alt+f"_s);
                                                    return true;
                                                },
                                                pickPopup("&Save Changes")}),
                     // A second-chance offer to the sale's underbidder, asked before it goes.
                     then(select(menu("bidhist")), {clickIn("secondchanceform", "Command3"), underbidderRetrieved(),
                                                    firstUnderbidder(), clickIn("secondchanceform", "Command1")}),
                     // Last, as the letter sent moves the sale to its status's folder: without the preview,
                     // its question answered, eBay holds the post until the progress window beside the
                     // invoice window has been read, then takes the mail.
                     then(letter(true, false), {clickIn("inputform", "Command1"),
                                                [&page](mainform&) { return topWindow(u"mailsendform"_s) && page.answer(); },
                                                shown("Mail Sent")})});
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList mine = groupCForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return mine.contains(form); }, kGroupCNoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    for (const char* box : {"Confirm Send Email", "Confirm Send Offers", "Confirm Save Changes"})
        EXPECT_TRUE(sweeper.forms.contains(u'"' + QString::fromUtf8(box) + u'"')) << box << " not read off the screen";
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size() << sweeper.forms.values();
}

} // namespace
} // namespace bm::windowsweep_test
