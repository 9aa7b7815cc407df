#include "app/appstart.h"
#include "core/folderstore.h"
#include "mainwindow/mainform.h"

int main(int argc, char** argv)
{
    // "Current & Recent" is read while the application object and the window are made.
    const auto app = bm::startApplication(argc, argv, [] { bm::readShownFolderAheadOfStart(); });
    return bm::runMainWindow(*app);
}
