#include "app/appstart.h"

#include <QCoreApplication>

namespace bm {

std::unique_ptr<QApplication> startApplication(int& argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto app = std::make_unique<QApplication>(argc, argv);
    // No organisation: the application folder is <data folder>/Brindlemark.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemark"));
    return app;
}

} // namespace bm
