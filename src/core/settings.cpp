#include "core/settings.h"

namespace bm {

namespace {
Settings& settingsInstance()
{
    static Settings instance;
    return instance;
}
} // namespace

Settings& settings()
{
    return settingsInstance();
}

void resetSettings()
{
    settingsInstance() = Settings{};
}

} // namespace bm
