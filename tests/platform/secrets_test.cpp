/*
 * Runs the desktop secret store against a fake keychain that gives one fixed answer, to pin down
 * how the store reacts to each kind of answer. Ok means the keychain is used for every call,
 * Failed is passed on to the caller, and Unavailable moves the store to memory for the session.
 * Each test hands the fake to the store and keeps a call counter outside it, so it can check both
 * the results and how often the keychain was asked. Dialogs are scripted through a host object,
 * which must exist before the call expected to show one.
 */
#include "platform/secrets.h"

#include "support/scripteddialoghost.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

using KeychainOutcome = bm::KeychainBackend::Outcome;

// A secret service with a fixed answer to every call, counting the calls it gets.
class FakeKeychain final : public bm::KeychainBackend
{
public:
    explicit FakeKeychain(KeychainOutcome answer, int* calls) : m_answer(answer), m_calls(calls) {}

    KeychainOutcome read(const QString& name, QString* value) override
    {
        ++*m_calls;
        // Only an Ok keychain has contents, so a missing name turns Ok into NotFound; Failed and
        // Unavailable pass through whatever the name, and leave *value untouched.
        if (m_answer == KeychainOutcome::Ok && !m_values.contains(name))
            return KeychainOutcome::NotFound;
        if (m_answer == KeychainOutcome::Ok)
            *value = m_values.value(name);
        return m_answer;
    }
    KeychainOutcome write(const QString& name, const QString& value) override
    {
        ++*m_calls;
        if (m_answer == KeychainOutcome::Ok)
            m_values.insert(name, value);
        return m_answer;
    }
    KeychainOutcome remove(const QString& name) override
    {
        ++*m_calls;
        // The removal runs only when the answer is Ok, and QHash::remove returns false for an
        // absent name, so removing the same name twice gives Ok, then NotFound.
        if (m_answer == KeychainOutcome::Ok && !m_values.remove(name))
            return KeychainOutcome::NotFound;
        return m_answer;
    }

private:
    KeychainOutcome m_answer;
    // Not owned: it points at a local of the test, because the store owns the fake and the test
    // has no other way to it. The counter must outlive the store, so tests declare it first.
    int* m_calls;
    QHash<QString, QString> m_values;
};

TEST(DesktopSecretStore, KeepsPasswordsForTheSessionAndTellsTheSellerOnceWhenNoStoreIsAvailable)
{
    int calls = 0;
    bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(KeychainOutcome::Unavailable, &calls));
    bm::test::ScriptedDialogHost host;
    host.expectMessage("Password Storage", bm::test::containing(QStringLiteral("until Brindlemark closes")),
                       bm::MsgResult::Ok);

    // This first write meets Unavailable and brings the one notice; the second must succeed
    // without another.
    EXPECT_TRUE(store.write(QStringLiteral("ebay-password"), QStringLiteral("s3cret")));
    EXPECT_TRUE(store.write(QStringLiteral("paypal-password"), QStringLiteral("other")));

    EXPECT_TRUE(store.sessionOnly());
    EXPECT_EQ(store.read(QStringLiteral("ebay-password")), std::optional<QString>(QStringLiteral("s3cret")));
    EXPECT_EQ(store.read(QStringLiteral("paypal-password")), std::optional<QString>(QStringLiteral("other")));
    EXPECT_EQ(store.read(QStringLiteral("ftp-password")), std::nullopt);
    EXPECT_TRUE(store.remove(QStringLiteral("ebay-password")));
    EXPECT_EQ(store.read(QStringLiteral("ebay-password")), std::nullopt);
    // A store that failed to answer once is not asked again (each question could wait for a time-out).
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.log().size(), 1u);
}

TEST(DesktopSecretStore, UsesTheDesktopStoreWhileItAnswersWithoutAnyNotice)
{
    int calls = 0;
    bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(KeychainOutcome::Ok, &calls));
    // The default test host fails the test on any prompt.
    EXPECT_EQ(store.read(QStringLiteral("smtp-password")), std::nullopt);
    EXPECT_TRUE(store.write(QStringLiteral("smtp-password"), QStringLiteral("pw")));
    EXPECT_EQ(store.read(QStringLiteral("smtp-password")), std::optional<QString>(QStringLiteral("pw")));
    EXPECT_TRUE(store.remove(QStringLiteral("smtp-password")));
    EXPECT_TRUE(store.remove(QStringLiteral("smtp-password"))); // already gone is not a failure
    EXPECT_FALSE(store.sessionOnly());
    // Two reads, one write and two removes make five: each operation reached the keychain exactly
    // once, and sessionOnly() added none.
    EXPECT_EQ(calls, 5);
}

TEST(DesktopSecretStore, ReportsAStoreThatRefusesInsteadOfKeepingThePasswordElsewhere)
{
    int calls = 0;
    bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(KeychainOutcome::Failed, &calls));
    EXPECT_FALSE(store.write(QStringLiteral("ftp-password"), QStringLiteral("pw")));
    EXPECT_EQ(store.read(QStringLiteral("ftp-password")), std::nullopt);
    EXPECT_FALSE(store.remove(QStringLiteral("ftp-password")));
    // Failed, unlike Unavailable, must not switch the store to the session, or the refused
    // password would be kept in memory after all.
    EXPECT_FALSE(store.sessionOnly());
}

TEST(DesktopSecretStore, ReadingFromAnUnavailableStoreSwitchesToTheSessionQuietly)
{
    int calls = 0;
    bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(KeychainOutcome::Unavailable, &calls));
    EXPECT_EQ(store.read(QStringLiteral("ebay-password")), std::nullopt);
    EXPECT_TRUE(store.sessionOnly());
    // Set up only after the read, so a notice shown by the read would not find this script. The
    // notice is due at the first write, when a password is really kept for the session only.
    bm::test::ScriptedDialogHost host;
    host.expectMessage("Password Storage", bm::test::TextMatch(), bm::MsgResult::Ok);
    EXPECT_TRUE(store.write(QStringLiteral("ebay-password"), QStringLiteral("pw")));
    // The read used the single call; the write went straight to the session.
    EXPECT_EQ(calls, 1);
}

TEST(DesktopSecretStore, ALookUpTellsAStoreThatDidNotAnswerFromOneWithoutTheEntry)
{
    using Found = bm::SecretStore::Found;
    // The fake starts empty, so Ok yields NotFound and thus Nothing. Failed and Unavailable both
    // give NoAnswer and differ only in the last column: only Unavailable ends keeping across
    // sessions.
    const struct { const char* name; KeychainOutcome answer; Found found; bool lasting; } cases[] = {
        {"no such entry", KeychainOutcome::Ok, Found::Nothing, true},
        {"the seller dismissed the unlock prompt", KeychainOutcome::Failed, Found::NoAnswer, true},
        {"no store answers", KeychainOutcome::Unavailable, Found::NoAnswer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // A new store for each case, since one that has gone over to the session would carry that
        // into the next.
        bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(c.answer, &calls));
        const bm::SecretStore::Lookup found = store.lookup(QStringLiteral("ebay-password"));
        EXPECT_EQ(found.found, c.found);
        EXPECT_EQ(found.value, QString());
        EXPECT_EQ(store.keepsAcrossSessions(), c.lasting);
    }
    int calls = 0;
    bm::DesktopSecretStore store(std::make_unique<FakeKeychain>(KeychainOutcome::Ok, &calls));
    // Asserted, because the lookup below proves nothing unless the entry was stored.
    ASSERT_TRUE(store.write(QStringLiteral("ebay-password"), QStringLiteral("pw")));
    const bm::SecretStore::Lookup found = store.lookup(QStringLiteral("ebay-password"));
    EXPECT_EQ(found.found, Found::Value);
    EXPECT_EQ(found.value, QStringLiteral("pw"));
}

} // namespace
