/*
 * Serves secrets from one process-wide map; an unknown name reads as nullopt, which keeps it
 * distinct from a stored empty value.
 */
#include "support/memorysecretstore.h"

namespace bm::test {

std::optional<QString> MemorySecretStore::read(const QString& name)
{
    const auto found = m_values.constFind(name);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

bool MemorySecretStore::write(const QString& name, const QString& value)
{
    m_values.insert(name, value);
    return true;
}

// Succeeds for a name that was never stored too.
bool MemorySecretStore::remove(const QString& name)
{
    m_values.remove(name);
    return true;
}

MemorySecretStore& memorySecrets()
{
    static MemorySecretStore store;
    return store;
}

} // namespace bm::test
