// Not a benchmark of its own: the process bench_mainwindow starts to time a start-up from process
// start to first paint. "program": the program as src/app/main.cpp starts it, ended at the first
// paint of the record grid; "empty": an empty Qt widgets window, ended at its first paint. Before it
// ends, the program prints whether any browser engine had started by then.

#include "app/appstart.h"
#include "core/folderstore.h"
#include "mainwindow/mainform.h"
#include "platform/browser.h"

#include <QApplication>
#include <QEvent>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Ends the process at the first paint of the widget `name` (its viewport's, for a scroll area).
class EndAtFirstPaint : public QObject
{
public:
    explicit EndAtFirstPaint(const char* name)
        : m_name(name)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const QObject* named = watched->objectName() == QLatin1String(m_name) ? watched : watched->parent();
        if (!named || named->objectName() != QLatin1String(m_name))
            return false;
        bool engine = false;
        for (QWidget* w : QApplication::allWidgets())
            engine = engine || qobject_cast<QWebEngineView*>(w) != nullptr;
        std::printf("first paint; browser engine started before it: %s\n", engine ? "yes" : "no");
        std::fflush(stdout);
        ::_exit(0);
    }

private:
    const char* m_name;
};

} // namespace

int main(int argc, char** argv)
{
    const bool empty = argc > 1 && std::strcmp(argv[1], "empty") == 0;
    if (empty) {
        QApplication app(argc, argv);
        QWidget window;
        window.setObjectName(QStringLiteral("empty"));
        EndAtFirstPaint end("empty");
        app.installEventFilter(&end);
        window.resize(640, 480);
        window.show();
        return app.exec();
    }
    const auto app = bm::startApplication(argc, argv, [] { bm::readShownFolderAheadOfStart(); });
    EndAtFirstPaint end("fromgrid");
    app->installEventFilter(&end);
    return bm::runMainWindow(*app);
}
