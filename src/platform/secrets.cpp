#include "platform/secrets.h"

#include "platform/dialogs.h"
#include "platform/eventloop.h"

#include <QObject>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace bm {
namespace secrets_detail {

const QString& serviceName()
{
    static const QString name = QStringLiteral("Brindlemark");
    return name;
}

KeychainBackend::Outcome outcomeOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return KeychainBackend::Outcome::Ok;
    case QKeychain::EntryNotFound:
        return KeychainBackend::Outcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return KeychainBackend::Outcome::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return KeychainBackend::Outcome::Failed;
    }
    return KeychainBackend::Outcome::Failed;
}

class QtKeychainBackend final : public KeychainBackend
{
public:
    explicit QtKeychainBackend(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    Outcome read(const QString& name, QString* value) override
    {
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(name);
        QString text;
        const Outcome outcome = run(job, [&text](QKeychain::Job* done) {
            text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        });
        if (outcome == Outcome::Ok && value)
            *value = text;
        return outcome;
    }

    Outcome write(const QString& name, const QString& value) override
    {
        auto* job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(name);
        job->setTextData(value);
        return run(job, {});
    }

    Outcome remove(const QString& name) override
    {
        auto* job = new QKeychain::DeletePasswordJob(serviceName());
        job->setKey(name);
        return run(job, {});
    }

private:
    // The jobs answer asynchronously (over D-Bus on this desktop); the caller wants an answer now, so
    // wait for it through the event loop's door, keeping the seller's clicks queued meanwhile. A
    // secret service that hangs must not hang the program: after the time-out the store counts as
    // unavailable and the job is left to delete itself if it ever ends.
    Outcome run(QKeychain::Job* job, const std::function<void(QKeychain::Job*)>& collect)
    {
        // Never the plain-text settings file: without a real store, the session map takes over.
        job->setInsecureFallback(false);
        job->setAutoDelete(false);

        bool finished = false;
        QKeychain::Error error = QKeychain::NoError;
        EventWait wait(EventWait::Input::Excluded);
        // The connections' context: it goes first, so the lambdas are disconnected before the locals
        // they write go away, even when the job finishes after the time-out.
        QObject context;
        QObject::connect(job, &QKeychain::Job::finished, &context, [&](QKeychain::Job* done) {
            finished = true;
            error = done->error();
            if (error == QKeychain::NoError && collect)
                collect(done);
            wait.finish();
        });
        QTimer::singleShot(m_timeoutMs, &context, [&wait] { wait.finish(); });
        job->start();
        if (!finished)
            wait.wait();

        if (!finished) {
            job->setAutoDelete(true);
            return Outcome::Unavailable;
        }
        job->deleteLater();
        return outcomeOf(error);
    }

    int m_timeoutMs;
};

SecretStore*& installedStore()
{
    static SecretStore* store = nullptr;
    return store;
}

} // namespace secrets_detail

std::unique_ptr<KeychainBackend> makeQtKeychainBackend(int timeoutMs)
{
    return std::make_unique<secrets_detail::QtKeychainBackend>(timeoutMs);
}

DesktopSecretStore::DesktopSecretStore(std::unique_ptr<KeychainBackend> backend)
    : m_backend(std::move(backend))
{
}

SecretStore::Lookup SecretStore::lookup(const QString& name)
{
    const std::optional<QString> value = read(name);
    return value ? Lookup{Found::Value, *value} : Lookup{Found::Nothing, QString()};
}

std::optional<QString> DesktopSecretStore::read(const QString& name)
{
    const Lookup found = lookup(name);
    if (found.found != Found::Value)
        return std::nullopt;
    return found.value;
}

SecretStore::Lookup DesktopSecretStore::lookup(const QString& name)
{
    if (!m_sessionOnly) {
        QString value;
        switch (m_backend->read(name, &value)) {
        case KeychainBackend::Outcome::Ok:
            return {Found::Value, value};
        case KeychainBackend::Outcome::NotFound:
            return {Found::Nothing, QString()};
        case KeychainBackend::Outcome::Failed:
            return {Found::NoAnswer, QString()};   // refused (the unlock prompt was dismissed)
        case KeychainBackend::Outcome::Unavailable:
            switchToSession();
            break;
        }
    }
    // The store itself cannot be asked: what it holds is unknown unless this session set it.
    const auto found = m_session.constFind(name);
    if (found == m_session.cend())
        return {Found::NoAnswer, QString()};
    return {Found::Value, *found};
}

bool DesktopSecretStore::write(const QString& name, const QString& value)
{
    if (!m_sessionOnly) {
        switch (m_backend->write(name, value)) {
        case KeychainBackend::Outcome::Ok:
            return true;
        case KeychainBackend::Outcome::NotFound:
        case KeychainBackend::Outcome::Failed:
            return false;
        case KeychainBackend::Outcome::Unavailable:
            switchToSession();
            break;
        }
    }
    m_session.insert(name, value);
    if (!m_told) {
        m_told = true;
        dialogs().message(QStringLiteral("No secret store is available on this desktop, so the password will be kept "
                                         "only until Brindlemark closes."),
                          QStringLiteral("Password Storage"), MsgButtons::OkOnly, MsgIcon::Information);
    }
    return true;
}

bool DesktopSecretStore::remove(const QString& name)
{
    m_session.remove(name);
    if (m_sessionOnly)
        return true;
    switch (m_backend->remove(name)) {
    case KeychainBackend::Outcome::Ok:
    case KeychainBackend::Outcome::NotFound:
        return true;
    case KeychainBackend::Outcome::Failed:
        return false;
    case KeychainBackend::Outcome::Unavailable:
        switchToSession();
        return true;
    }
    return false;
}

// Once the store has failed to answer, every later call would wait for the time-out again; the
// session keeps the passwords from here on.
void DesktopSecretStore::switchToSession()
{
    m_sessionOnly = true;
}

SecretStore& secrets()
{
    if (SecretStore* store = secrets_detail::installedStore())
        return *store;
    static DesktopSecretStore desktop(makeQtKeychainBackend());
    return desktop;
}

void installSecretStore(SecretStore* store)
{
    secrets_detail::installedStore() = store;
}

} // namespace bm
