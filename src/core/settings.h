#pragma once

#include <QString>

namespace bm {

// The settings of config.cfg, under the names the program uses.
struct Settings {
    bool soundenabled = true;   // menu "enablesound"
};

Settings& settings();
void resetSettings();

} // namespace bm
