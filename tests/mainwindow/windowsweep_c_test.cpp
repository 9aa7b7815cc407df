#include "mainwindow/windowsweep.h"

#include "web/ebayvars.h"
#include "web/webglobals.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace bm::windowsweep_test {

// The windows that talk to eBay's pages: the feedback download's window, and the invoice's letter
// sent as eBay member mail (its preview and its progress window). A test of its own: the mail
// settings and the eBay pages these use are this test's alone.
QStringList groupCForms()
{
    return {u"feedbackform"_s, u"ebayemailform"_s, u"mailsendform"_s};
}

namespace {

// Those of the group the sweep has no walk to yet: the member mail's progress window stands beside
// the invoice window, both modeless, and the sweeper reads only the first window it finds open.
const QStringList kGroupCNoWalkYet = {u"mailsendform"_s};

// An eBay mail page that answers each post only once the test lets it: the progress window stays up
// while the mail goes, however slowly the machine paints it.
class HeldMailPage
{
public:
    HeldMailPage() { m_server.listen(QHostAddress::LocalHost); }
    QString address() const { return u"http://127.0.0.1:%1/mail"_s.arg(m_server.serverPort()); }
    // Answers the posts that came: eBay's words that the mail went.
    void answer()
    {
        while (QTcpSocket* post = m_server.nextPendingConnection())
            m_held.push_back(post);
        for (QTcpSocket* post : m_held) {
            const QByteArray page = "<html><body>Your message has been sent</body></html>";
            post->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(page.size()) + "\r\n\r\n" + page);
            post->disconnectFromHost();
        }
        m_held.clear();
    }

private:
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_held;
};

// The letter picked from the invoice window's Send Email list, with the preview or without.
Walk memberMail(bool preview)
{
    return then(select(button("Invoice")), {[preview](mainform&) {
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
    const std::unique_ptr<void, void (*)(void*)> cleared(&vars, [](void*) { clearebayvars(); });
    // Set up for member mail and signed in: the letter goes to the post at once.
    settings().emailsetupdone = 1;
    settings().useebaymail = 1;
    g().selleraddress = u"Seller\r\n1 Main St\r\nTown"_s;
    webg().ebaypass = u"secret"_s;
    // The feedback download fails on its page first: the walks after it find the program as usable.
    Sweeper sweeper(*window, {then(menu("fbr"), {answerBox("Confirm Download Feedback", QMessageBox::Yes)}),
                              memberMail(true)});
    EXPECT_TRUE(test::waitFor(
        [&] {
            if (sweeper.forms.contains(u"mailsendform"_s))
                page.answer();
            return sweeper.done();
        },
        800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList mine = groupCForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return mine.contains(form); }, kGroupCNoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size() << sweeper.forms.values();
}

} // namespace
} // namespace bm::windowsweep_test
