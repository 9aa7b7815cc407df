#include "dialogs/iconchoice.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "platform/dialogs.h"

#include <QFile>

#include <algorithm>

namespace bm {

bool iconfileexists(const QString& key)
{
    return !key.isEmpty() && QFile::exists(casefile(g().apppath, QStringLiteral("Icons/") + key + QStringLiteral(".ico")));
}

std::optional<IconChoice> chooseicon(const QString& title)
{
    const QString chosen = dialogs().openFileName(title, g().apppath + QStringLiteral("/Icons/"),
                                                  QStringLiteral("Icon Files (*.ico)"));
    if (chosen.isEmpty())
        return std::nullopt;
    // The icon folder is the application's own: an application folder that lies under a folder
    // named "Icons" holds that name earlier in the path.
    const QString iconFolder = g().apppath + QStringLiteral("/Icons/");
    const bool underIconFolder = chosen.startsWith(iconFolder);
    QString name = underIconFolder ? chosen.mid(iconFolder.size()) : chosen.mid(6);
    name = name.left(std::max<qsizetype>(name.size() - 4, 0)).toLower();
    if (underIconFolder && !name.contains(QLatin1Char('/')) && iconfileexists(name))
        return IconChoice{name, true};
    msgbox(QStringLiteral("You must Choose Icons in Icon Folder Only"), MsgButtons::OkOnly,
           QStringLiteral("Improper Icon Folder"), MsgIcon::Exclamation);
    return IconChoice{QStringLiteral("address"), false};
}

} // namespace bm
