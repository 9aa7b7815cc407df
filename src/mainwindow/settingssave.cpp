/*
 * Saves the settings and shows the failures collected on the way together.
 */
#include "mainwindow/settingssave.h"

#include "core/configfile.h"
#include "dialogs/failurebox.h"

#include <vector>

namespace bm {

void saveSettings()
{
    std::vector<Failure> told;
    saveconfig(told);
    showFailures(told);
}

} // namespace bm
