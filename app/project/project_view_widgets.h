#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvane {

// A label of the project views: plain text (names and e-mails come from
// documents), the interface font at `size` and `weight`, in `color`.
QLabel *projectViewLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent = nullptr);

// A rounded box tinted with a tone: filled at 10 %, bordered at 35 %.
class ProjectTintedBox : public QWidget {
public:
    explicit ProjectTintedBox(const QColor &tone, QWidget *parent = nullptr) : QWidget(parent), m_tone(tone) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tone;
};

} // namespace orvane
