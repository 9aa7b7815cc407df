// config.cfg and the small settings files (Screen.cfg, _listofitems.cfg, Shippers.cfg): the first
// byte chooses the file, the rest is its content.

#include "fuzzsupport.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "core/shippers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = bm::fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        bm::resetSettings();
        bm::fuzz::writeInput(QStringLiteral("Config/config.cfg"), bytes);
        try {
            bm::loadconfig();
            bm::configfilebytes();   // what was read can be written again
        } catch (const std::runtime_error&) {
        }
        break;
    case 1:
        bm::parsescreencfg(bytes, bm::defaultwindowgeometry(QSize(19200, 14400)));
        break;
    case 2:
        bm::parselistofitemscfg(bytes);
        break;
    default:
        bm::readchoicelist(bm::fuzz::writeInput(QStringLiteral("Config/Shippers.cfg"), bytes));
        break;
    }
    bm::fuzz::emptyFolder(QStringLiteral("Config"));
    return 0;
}
