#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace orvane {

// A drawn diagram as a picture: the SVG fitted inside the widget and centred,
// kept as an image of the widget's size so repaints do not redraw the SVG.
class MermaidSvgPicture : public QWidget {
    Q_OBJECT
public:
    explicit MermaidSvgPicture(QWidget *parent = nullptr);
    ~MermaidSvgPicture() override;

    // Markup QtSvg cannot draw leaves the picture empty.
    void setSvg(const QString &markup);
    bool hasPicture() const;
    QSvgRenderer *renderer() const { return m_renderer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer *m_renderer = nullptr;
    QImage m_image;
};

} // namespace orvane
