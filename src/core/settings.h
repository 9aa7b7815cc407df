#pragma once

#include <QString>

namespace bm {

// The settings of config.cfg, under the names the program uses.
struct Settings {
    bool soundenabled = true;   // menu "enablesound"
    // ---- web engine settings: begin ----
    // ---- web engine settings: end ----
};

Settings& settings();
void resetSettings();

} // namespace bm
