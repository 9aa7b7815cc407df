/*
 * Passes the web engine's progress and status to the window-state models, and its program-level
 * calls to the main window's hooks.
 */
#include "web/webhooks.h"

#include "core/helpers.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "web/ebayvars.h"
#include "web/enditems.h"
#include "web/itempage.h"
#include "web/webglobals.h"

#include <QColor>

namespace bm {

void webProgress(int value)
{
    windowstate().progress.setValue(value);
}

void webProgressStart()
{
    ProgressModel& progress = windowstate().progress;
    progress.setMaximum(6);
    progress.setColors(QColor(150, 255, 150), QColor());
}

void webStatus(const QString& text)
{
    windowstate().status.setText(text);
}

void webOpenVendorPage(const QString& path)
{
    shellx(vendorsite() + path, QStringLiteral("open"));
}

void webEndProgram()
{
    // Saving comes first, as endProgram() ends the program.
    hooks().mainwindow.saveBeforeExit();
    hooks().mainwindow.endProgram();
}

void fillwebhooks()
{
    // Masking goes in with the hooks, so texts shown from then on are masked.
    installsecretmasking();
    WebHooks& h = hooks().web;
    h.readitempage.fill([](QString& item) { return readitempage(item); });
}

} // namespace bm
