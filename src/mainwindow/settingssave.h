#pragma once

namespace bm {

// The main window's save of the settings (saveconfig) after one of its own commands changed them:
// shows once what the save tells (a password the secret store did not take, config.cfg not written).
void saveSettings();

} // namespace bm
