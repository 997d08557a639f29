#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace orvane {

// A preview of one image, audio or video file of the project. Images are
// decoded by Qt's image reader (a cloud file from the cloud file cache's
// bytes); audio and video show their glyph and name.
class MediaPreviewWidget : public QWidget {
    Q_OBJECT
public:
    MediaPreviewWidget(const QString &path, const std::optional<QString> &projectRoot, const QColor &background,
                       QWidget *parent = nullptr);

    bool hasImage() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }

    static QImage readImage(const QString &path, const std::optional<QString> &projectRoot);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QColor m_background;
    QImage m_image;
};

} // namespace orvane
