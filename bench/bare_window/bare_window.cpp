// The yardstick of the first-frame benchmark: a plain Qt window the size of
// the program's, which marks its instants with the same code as the program.

#include "app/core/first_frame_report.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1e, 0x1f, 0x24));
        orvane::FirstFrameReport::markFramePainted();
    }
};

} // namespace

int main(int argc, char **argv)
{
    orvane::FirstFrameReport::markMainEntered();
    QApplication app(argc, argv);
    BareWindow window;
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
