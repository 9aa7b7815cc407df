#include "core/settings.h"
#include "web/webglobals.h"

#include <gtest/gtest.h>

namespace bm::secretspellings_test {

// The spellings of the secrets are kept between requests: every change of a stored password and
// every secret registered later counts from the next text on, and a password no longer stored is
// no secret any more.
class SecretSpellings : public ::testing::Test
{
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
    static void clearAll()
    {
        resetWebGlobals();
        settings().ebaypassword.clear();
        settings().paypalpassword.clear();
    }
};

TEST_F(SecretSpellings, FollowEveryChangeOfTheStoredPasswordsAndTheRegisteredSecrets)
{
    settings().ebaypassword = QStringLiteral("first pw");
    EXPECT_EQ(maskSecrets(QStringLiteral("pw=first%20pw")), QStringLiteral("pw=**********"));
    EXPECT_TRUE(carriesCredential(QStringLiteral("first+pw")));

    const struct {
        const char* name;
        void (*change)();
        const char* secret;   // masked and recognised from now on
        const char* former;   // no longer a secret, or null
        bool credential;      // a credential as well
    } steps[] = {
        {"eBay password changed", [] { settings().ebaypassword = QStringLiteral("second pw"); }, "second pw", "first pw", true},
        // The PayPal password signs in like the eBay one: only to the hosts of the credential list.
        {"PayPal password set", [] { settings().paypalpassword = QStringLiteral("pay pal"); }, "pay pal", nullptr, true},
        {"secret registered", [] { registerSecret(QStringLiteral("late one")); }, "late one", nullptr, false},
        {"credential registered", [] { registerCredential(QStringLiteral("pass9")); }, "pass9", nullptr, true},
        {"eBay password cleared", [] { settings().ebaypassword.clear(); }, "pass9", "second pw", true},
        {"PayPal password cleared", [] { settings().paypalpassword.clear(); }, "late one", "pay pal", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const QString secret = QString::fromLatin1(step.secret);
        EXPECT_EQ(maskSecrets(QStringLiteral("<") + secret + QStringLiteral(">")),
                  QStringLiteral("<") + QString(secret.size(), QLatin1Char('*')) + QStringLiteral(">"));
        EXPECT_TRUE(carriesSecret(secret));
        EXPECT_EQ(carriesCredential(secret), step.credential);
        if (step.former) {
            const QString former = QString::fromLatin1(step.former);
            EXPECT_EQ(maskSecrets(former), former);
            EXPECT_FALSE(carriesSecret(former));
            EXPECT_FALSE(carriesCredential(former));
        }
    }
}

} // namespace bm::secretspellings_test
