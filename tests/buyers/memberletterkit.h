#pragma once

#include "letterkit.h"

#include "web/webtestenv.h"

#include "core/settings.h"
#include "support/smtpserver.h"

#include <vector>

namespace bm::letterkit {

// Letters through eBay's member mail on the simulator: the demo seller, its first buyer's two sold
// records, the seller's own mail set up as well but not used.
class MemberLetterTest : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        useDemoSeller();
        buyer = sim->state().buyers.front().userid;
        readyForLetters(smtp.port(), buyer);
        installServedTable();
        settings().useebaymail = 1;
        settings().showmailclient = 0;
    }
    std::vector<sim::SimMemberMail> mails() const { return sim->state().memberMails; }
    test::LocalSmtpServer smtp;
    QString buyer;
};

} // namespace bm::letterkit
