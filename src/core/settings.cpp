/*
 * Holds the one Settings object and the one notifier, both created on first use, and finds a
 * member's name by comparing its address with those in the registry.
 */
#include "core/settings.h"

#include "core/settingfields.h"

#include <stdexcept>

namespace bm {
namespace settings_detail {

Settings& settingsInstance()
{
    static Settings instance;
    return instance;
}

} // namespace settings_detail

Settings& settings()
{
    return settings_detail::settingsInstance();
}

void resetSettings()
{
    // Assigns into the same object, so the addresses kept in the registry stay valid.
    settings_detail::settingsInstance() = Settings{};
    Q_EMIT settingChanges().reloaded();
}

SettingsNotifier& settingChanges()
{
    static SettingsNotifier notifier;
    return notifier;
}

QString settingName(const void* member)
{
    for (const RegisteredSetting& setting : registeredSettings()) {
        if (settingFieldAddress(setting.field) == member)
            return setting.name;
    }
    throw std::logic_error("a setting changed through setSetting is not registered in settingfields.cpp");
}

} // namespace bm
