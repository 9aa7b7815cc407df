#pragma once

#include "platform/secrets.h"

#include <QHash>

namespace bm::test {

// Passwords in a plain map, so tests never reach the desktop's secret store. main.cpp installs a
// fresh one for every test; a test reads it through memorySecrets() to see what code stored.
class MemorySecretStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString& name) override;
    bool write(const QString& name, const QString& value) override;
    bool remove(const QString& name) override;

    const QHash<QString, QString>& values() const { return m_values; }
    void clear() { m_values.clear(); }

private:
    QHash<QString, QString> m_values;
};

// The store installed for the running test.
MemorySecretStore& memorySecrets();

} // namespace bm::test
