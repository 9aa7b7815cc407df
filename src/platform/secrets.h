#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace bm {

// Passwords, kept in the desktop's secret store under a name saying what they are for
// ("ebay-password", "paypal-password", "ftp-password", "smtp-password"). Where no store is available
// the password is kept for this session only and the seller is told once, through the dialog host.
class SecretStore
{
public:
    // What a look-up learnt. NoAnswer keeps "unknown" apart from "not stored": the store was locked
    // and the seller dismissed its prompt, or no store answers and the session has no such value.
    enum class Found { Value, Nothing, NoAnswer };
    struct Lookup {
        Found found = Found::Nothing;
        QString value;
    };

    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& name) = 0;
    virtual bool write(const QString& name, const QString& value) = 0;
    virtual bool remove(const QString& name) = 0;
    // The default tells only what read() tells: a value or nothing.
    virtual Lookup lookup(const QString& name);
    // Whether what write() stores outlasts the session (false once passwords are kept in memory
    // only because no store answers).
    virtual bool keepsAcrossSessions() const { return true; }
};

SecretStore& secrets();
// Installs a store (tests install an in-memory one); the caller keeps ownership; nullptr restores
// the desktop store.
void installSecretStore(SecretStore* store);

// One blocking call per operation on the desktop's secret store. `Unavailable` means there is no
// store to talk to at all (no secret service, or it did not answer in time); `Failed` means the
// store answered but refused (access denied, could not delete).
class KeychainBackend
{
public:
    enum class Outcome { Ok, NotFound, Unavailable, Failed };

    virtual ~KeychainBackend() = default;
    virtual Outcome read(const QString& name, QString* value) = 0;
    virtual Outcome write(const QString& name, const QString& value) = 0;
    virtual Outcome remove(const QString& name) = 0;
};

// The secret service through QtKeychain under the service name "Brindlemark". Each call waits in a
// local event loop for at most `timeoutMs`.
std::unique_ptr<KeychainBackend> makeQtKeychainBackend(int timeoutMs = 10000);

// The store the program uses: the backend while it answers; once it turns out to be unavailable,
// a map that lives as long as this object, and one notice to the seller that passwords will not
// outlast the session.
class DesktopSecretStore final : public SecretStore
{
public:
    explicit DesktopSecretStore(std::unique_ptr<KeychainBackend> backend);

    std::optional<QString> read(const QString& name) override;
    bool write(const QString& name, const QString& value) override;
    bool remove(const QString& name) override;
    Lookup lookup(const QString& name) override;
    bool keepsAcrossSessions() const override { return !m_sessionOnly; }

    bool sessionOnly() const { return m_sessionOnly; }

private:
    void switchToSession();

    std::unique_ptr<KeychainBackend> m_backend;
    QHash<QString, QString> m_session;
    bool m_sessionOnly = false;
    bool m_told = false;
};

} // namespace bm
