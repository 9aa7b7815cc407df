#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace bm {

// Passwords, kept in the desktop's secret store under a name saying what they are for
// ("ebay-password", "paypal-password", "ftp-password", "smtp-password"). Where no store is available
// the password is kept for this session only and the seller is told once (through `notice`).
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& name) = 0;
    virtual bool write(const QString& name, const QString& value) = 0;
    virtual bool remove(const QString& name) = 0;
};

SecretStore& secrets();
// Installs a store (tests install an in-memory one); the caller keeps ownership; nullptr restores
// the desktop store.
void installSecretStore(SecretStore* store);

} // namespace bm
