#pragma once

#include "platform/money.h"
#include "platform/twips.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace bm {

// The registry of the settings by name: every member of Settings that config.cfg holds (and the
// globals it holds: the split position, the view mode, the settings version), plus the settings
// kept outside the file that code changes through setSetting. Each member is spelt once here, by a
// macro that takes its name from the member itself; the settings line table names these names.

// A length config.cfg writes in inches.
struct InchesField {
    Twips* length = nullptr;
};

using SettingField = std::variant<std::int16_t*, int*, Twips*, InchesField, Cents*, Rate*, QString*, bool*>;

struct RegisteredSetting {
    QString name;
    SettingField field;
    bool inConfigFile = true; // a line of config.cfg holds it
};

// In registration order; the fields point into settings() and g(), whose addresses never change.
const std::vector<RegisteredSetting>& registeredSettings();
// The registered setting of that name, or nullptr.
const RegisteredSetting* findRegisteredSetting(const QString& name);
// The address a field points at.
const void* settingFieldAddress(const SettingField& field);

} // namespace bm
