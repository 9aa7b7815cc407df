#include "app/appstart.h"
#include "mainwindow/mainform.h"

int main(int argc, char** argv)
{
    const auto app = bm::startApplication(argc, argv);
    return bm::runMainWindow(*app);
}
