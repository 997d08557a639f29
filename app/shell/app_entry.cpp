#include "app/shell/app_entry.h"

#include <QApplication>
#include <QMainWindow>

namespace orvane {

int runApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane Vivodur"));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}

} // namespace orvane
