#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace orvane {

// An image scaled to fit, with pan (drag) and zoom (wheel) between 0.25 and
// 8 times, and a badge with the file name. An image that cannot be decoded
// shows the preview error panel in its place.
class MediaImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 8.0;

    MediaImageView(const QString &path, const QColor &background, QWidget *parent = nullptr);

    // Bytes held in memory win over a local file. A new source that fails
    // to decode keeps nothing of the old one.
    void setSource(const std::optional<QByteArray> &bytes, const std::optional<QString> &localFile);

    bool hasImage() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_path;
    QColor m_background;
    QImage m_image;
    QWidget *m_error = nullptr;
    double m_zoom = 1.0;
    QPointF m_pan;
    std::optional<QPointF> m_dragFrom;
};

} // namespace orvane
