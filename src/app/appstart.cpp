#include "app/appstart.h"

#include "platform/qtprinting.h"
#include "platform/windowdialogs.h"
#include "platform/windowplace.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace bm {

namespace appstart_detail {

// The browser engine refuses to start its sandbox for root and ends the whole program without a
// window. As root it runs without it, which the seller is told once, here: the engine's own notice
// would speak of a choice the seller never made. A sandbox already switched off is left as it is.
void allowBrowserEngineAsRoot()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains("--no-sandbox"))
        return;
    flags = flags.trimmed();
    flags += flags.isEmpty() ? "--no-sandbox" : " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    std::fputs("Brindlemark runs as root: its browser pane runs without the browser engine's sandbox.\n", stderr);
}

} // namespace appstart_detail

std::unique_ptr<QApplication> startApplication(int& argc, char** argv, const std::function<void()>& beforeApplication)
{
    appstart_detail::allowBrowserEngineAsRoot();
    // The engine describes its graphics set-up at every start; a developer who wants it sets
    // QT_LOGGING_RULES, which these rules give way to.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // No organisation: the application folder is <data folder>/Brindlemark. Named before the
    // application object is made (which keeps a name set), so that the folder is known from here on.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemark"));
    // Qt takes the first thread that asks for its thread data as the program's main thread; asked
    // here, before any work of beforeApplication's own threads, so the application object made
    // below is always made on it.
    (void)QThread::currentThread();
    if (beforeApplication)
        beforeApplication();
    auto app = std::make_unique<QApplication>(argc, argv);
    giveeachwindowitsowncolormap();
    // The work asks and prints through interfaces of its own; here they reach the windows.
    useWindowDialogs();
    useQtPrinting();
    return app;
}

} // namespace bm
