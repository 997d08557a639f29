#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

class OrvaneSkeletonPulse;

// What stands in for a file while the project's files are still loading: a
// pulsing outline of its kind and its name.
class FileTypeSkeletonWidget : public QWidget {
    Q_OBJECT
public:
    enum class Shape { image, video, audio, text };

    explicit FileTypeSkeletonWidget(const QString &path, QWidget *parent = nullptr);

    static Shape shapeFor(const QString &path);
    Shape shape() const { return m_shape; }
    // The last segment, trimmed; empty shows no name.
    const QString &fileName() const { return m_fileName; }

private:
    Shape m_shape;
    QString m_fileName;
};

} // namespace orvane
