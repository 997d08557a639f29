#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
class QVBoxLayout;

namespace orvane {

class MediaImageView;

// A preview of one image, audio or video file of the project in place of a
// text editor. A cloud image is kept in memory; any other cloud file is
// copied to a local file first, because players need a path.
class MediaPreviewWidget : public QWidget {
    Q_OBJECT
public:
    // Bigger cloud files are not fetched for a preview.
    static constexpr qint64 kMaxCloudBytes = 25165824;

    MediaPreviewWidget(const QString &path, const std::optional<QString> &projectRoot, const QColor &background,
                       QWidget *parent = nullptr);
    ~MediaPreviewWidget() override;

    // Shows another file; a late result for the previous one is dropped.
    void setSource(const QString &path, const std::optional<QString> &projectRoot);

    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    bool hasImage() const;
    QImage image() const;
    const std::optional<QString> &localFilePath() const { return m_localFilePath; }
    // The local copy of a cloud file this view made, none when it has none.
    std::optional<QString> temporaryCopyPath() const { return m_temporaryCopy; }
    QWidget *body() const { return m_body; }

    // The file name of a cloud copy: "orvane_cloud_" and the path with
    // every character but A-Z, a-z, 0-9, ".", "_" and "-" made "_".
    static QString temporaryCopyName(const QString &path);

    // Tests see the files the view would hand to the desktop.
    using DefaultAppOpener = std::function<void(const QString &localFile)>;
    static void setDefaultAppOpenerForTest(DefaultAppOpener opener);

private:
    void _resolveSource();
    QCoro::Task<void> _resolve(int generation, QString path, std::optional<QString> root);
    void _finish(int generation, std::optional<QByteArray> bytes, std::optional<QString> file);
    void _deleteTemporaryCopy();
    std::optional<QString> _writeTemporaryCopy(const QString &path, const QByteArray &bytes);
    void _rebuild();
    void _openInDefaultPlayer();

    QString m_path;
    std::optional<QString> m_root;
    QColor m_background;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    MediaImageView *m_imageView = nullptr;

    bool m_loading = true;
    bool m_failed = false;
    std::optional<QByteArray> m_bytes;
    std::optional<QString> m_localFilePath;
    // Each view copies into a private folder of its own, so that no other
    // view or program can replace or delete the file it plays.
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;
    std::optional<QString> m_temporaryCopy;
    int m_generation = 0;
};

} // namespace orvane
