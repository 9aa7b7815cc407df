#include "web/webhooks.h"

#include "core/helpers.h"
#include "core/hooks.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QColor>

namespace bm {

void webProgress(int value)
{
    hooks().setprogressvalue(value);
}

void webProgressStart()
{
    hooks().setprogressmax(6);
    hooks().setprogresscolors(QColor(150, 255, 150), QColor());
}

void webStatus(const QString& text)
{
    hooks().browsertext(text);
}

void webOpenVendorPage(const QString& path)
{
    const QString address = vendorsite() + path;
    if (hooks().openaddress)
        hooks().openaddress(address);
    else
        shellx(address, QStringLiteral("open"));
}

void webEndProgram()
{
    hooks().saveBeforeExit();
    hooks().endProgram();
}

void fillwebhooks()
{
    Hooks& h = hooks();
    h.updateebayclock = [] { updateebayclock(); };
    h.applyinetsettings = [] { applyinetsettings(); };
    h.loadebayvars = [] { loadebayvars(); };
}

} // namespace bm
