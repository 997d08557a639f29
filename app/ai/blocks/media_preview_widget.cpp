/*
 * Turns a path and a project root into either bytes in memory or a local file, then shows one
 * child widget that fits the result. The constructor and setSource both start _resolveSource,
 * which spawns the _resolve coroutine; its outcome goes to _finish, which stores the state and
 * lets _rebuild swap the body. The generation number links these steps: a new source raises it,
 * and a result carrying an older number is ignored. A temporary copy lives as long as the source
 * it was made for.
 */
#include "app/ai/blocks/media_preview_widget.h"

#include "app/ai/blocks/audio_preview.h"
#include "app/ai/blocks/media_image_view.h"
#include "app/ai/blocks/media_preview_panels.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Empty until a test sets it; _openInDefaultPlayer reads an empty function as "use the desktop".
MediaPreviewWidget::DefaultAppOpener &mediaPreviewOpenerForTest()
{
    static MediaPreviewWidget::DefaultAppOpener opener;
    return opener;
}

// The parent folder for the copies of all views. Permissions are set on each call, not just on
// creation, so a folder that already existed is narrowed to its owner too. The owner keeps the
// execute bit because a directory cannot be entered without it.
QString mediaPreviewCopyBase()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    base += QStringLiteral("/media-preview");
    QDir().mkpath(base);
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return base;
}

} // namespace

MediaPreviewWidget::MediaPreviewWidget(const QString &path, const std::optional<QString> &projectRoot,
                                       const QColor &background, QWidget *parent)
    : QWidget(parent), m_path(path), m_root(projectRoot), m_background(background)
{
    setObjectName(QStringLiteral("mediaPreview"));
    setMinimumSize(120, 120);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Comes last because a local file can finish inside this call, and _rebuild then needs
    // m_layout in place.
    _resolveSource();
}

MediaPreviewWidget::~MediaPreviewWidget()
{
    ++m_generation;
    _deleteTemporaryCopy();
}

void MediaPreviewWidget::setSource(const QString &path, const std::optional<QString> &projectRoot)
{
    // Asking for the same file again keeps the current body, so this call neither reloads a file
    // that changed nor retries one that failed.
    if (path == m_path && projectRoot == m_root)
        return;
    m_path = path;
    m_root = projectRoot;
    _resolveSource();
}

bool MediaPreviewWidget::hasImage() const
{
    // m_imageView is set only while the body is an image view, so other panels and the skeleton
    // answer false here and a null image below.
    return m_imageView && m_imageView->hasImage();
}

QImage MediaPreviewWidget::image() const
{
    return m_imageView ? m_imageView->image() : QImage();
}

QString MediaPreviewWidget::temporaryCopyName(const QString &path)
{
    // Example: "clips/a b.mp4" becomes "orvane_cloud_clips_a_b.mp4". Slashes are replaced too, so
    // the result is one file name and not a nested path, while the dot stays and the extension
    // survives for the player. Two paths may give the same name; each copy has its own folder, so
    // they do not collide.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString safe = path;
    safe.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("orvane_cloud_") + safe;
}

void MediaPreviewWidget::setDefaultAppOpenerForTest(DefaultAppOpener opener)
{
    mediaPreviewOpenerForTest() = std::move(opener);
}

void MediaPreviewWidget::_resolveSource()
{
    // The number moves on before anything is cleared, which cuts off an earlier resolve still
    // waiting. m_loading must be true before spawn, because a resolve that ends at once sets it to
    // false inside that call.
    const int generation = ++m_generation;
    _deleteTemporaryCopy();
    m_bytes.reset();
    m_localFilePath.reset();
    m_loading = true;
    m_failed = false;
    spawn(_resolve(generation, m_path, m_root), QStringLiteral("MediaPreviewWidget.resolve"));
    // A local file resolves before spawn returns; only a resolve that really
    // waits shows the skeleton.
    if (m_loading && generation == m_generation)
        _rebuild();
}

// Path and root are taken by value: the coroutine may be suspended while setSource overwrites the
// members.
QCoro::Task<void> MediaPreviewWidget::_resolve(int generation, QString path, std::optional<QString> root)
{
    QPointer<MediaPreviewWidget> self(this);
    // Failures of every kind end in "File not found"; the reason is never shown.
    if (!root) {
        _finish(generation, std::nullopt, std::nullopt);
        co_return;
    }
    // A local file is used where it lies and never copied.
    if (!CloudWorkspaceHelper::isVirtualRoot(*root)) {
        const std::optional<QString> absolute = ProjectWorkspaceHelper::absoluteFilePath(*root, path);
        if (!absolute || !QFileInfo::exists(*absolute)) {
            _finish(generation, std::nullopt, std::nullopt);
            co_return;
        }
        _finish(generation, std::nullopt, absolute);
        co_return;
    }
    const std::optional<QString> projectId = CloudWorkspaceHelper::projectIdFromRoot(*root);
    // A blank project id or a path that is not plain relative ends here, before the cache is asked
    // for anything.
    if (!projectId || projectId->trimmed().isEmpty() || !PathConfinement::isPlainRelative(path)) {
        _finish(generation, std::nullopt, std::nullopt);
        co_return;
    }
    std::optional<QByteArray> loaded;
    try {
        QCoro::Task<std::optional<QByteArray>> load = CloudWorkspaceFileCache::loadBytes(path, *projectId);
        loaded = co_await std::move(load);
    } catch (...) {
        loaded.reset();
    }
    // The widget may have been destroyed during the wait, so self is tested before the member
    // m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    // An empty file counts as a failure. The limit itself is allowed: 25165824 bytes (24 x 1024 x
    // 1024) pass, one more does not.
    if (!loaded || loaded->isEmpty() || loaded->size() > kMaxCloudBytes) {
        _finish(generation, std::nullopt, std::nullopt);
        co_return;
    }
    if (ProjectWorkspaceHelper::isImageAssetPath(path)) {
        _finish(generation, loaded, std::nullopt);
        co_return;
    }
    // If the copy cannot be written this is none, and _finish then reports a failure like any
    // other.
    const std::optional<QString> copy = _writeTemporaryCopy(path, *loaded);
    _finish(generation, std::nullopt, copy);
}

void MediaPreviewWidget::_finish(int generation, std::optional<QByteArray> bytes, std::optional<QString> file)
{
    if (generation != m_generation)
        return;
    m_loading = false;
    // One of the two is enough: a cloud image brings bytes, everything else brings a path.
    m_failed = !bytes && !file;
    m_bytes = std::move(bytes);
    m_localFilePath = std::move(file);
    _rebuild();
}

std::optional<QString> MediaPreviewWidget::_writeTemporaryCopy(const QString &path, const QByteArray &bytes)
{
    _deleteTemporaryCopy();
    // The folder stays in a local variable until the copy is complete, so an early return removes
    // it together with a half-written file. QTemporaryDir replaces the X characters to make the
    // name unique.
    auto folder = std::make_unique<QTemporaryDir>(mediaPreviewCopyBase() + QStringLiteral("/view-XXXXXX"));
    if (!folder->isValid())
        return std::nullopt;
    const QString target = folder->filePath(temporaryCopyName(path));
    QFile file(target);
    // flush pushes buffered bytes out, so that an error such as a full disk shows here and not
    // after the path was handed out.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    file.close();
    m_temporaryFolder = std::move(folder);
    m_temporaryCopy = target;
    return target;
}

void MediaPreviewWidget::_deleteTemporaryCopy()
{
    // The folder goes with its copy; a failure to delete is of no concern here.
    m_temporaryFolder.reset();
    m_temporaryCopy.reset();
}

void MediaPreviewWidget::_rebuild()
{
    // The old body is deleted from the event loop, as its own code may still be running; hiding it
    // keeps it from showing beside the new one until then.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->deleteLater();
        m_body->hide();
    }
    // The old image view goes with the old body, so the pointer must not outlast it.
    m_imageView = nullptr;
    QWidget *next = nullptr;
    if (m_loading) {
        next = MediaPreviewPanels::loadingSkeleton(m_path, this);
    } else if (!m_failed && ProjectWorkspaceHelper::isImageAssetPath(m_path)) {
        m_imageView = new MediaImageView(m_path, m_background, this);
        m_imageView->setSource(m_bytes, m_localFilePath);
        next = m_imageView;
    } else if (!m_failed && m_localFilePath) {
        if (ProjectWorkspaceHelper::isVideoAssetPath(m_path)) {
            QPointer<MediaPreviewWidget> self(this);
            next = MediaPreviewPanels::externalVideo(
                m_path,
                [self] {
                    if (self)
                        self->_openInDefaultPlayer();
                },
                this);
        } else if (ProjectWorkspaceHelper::isAudioAssetPath(m_path)) {
            next = new AudioPreview(*m_localFilePath, m_path, m_background, this);
        } else {
            next = MediaPreviewPanels::message(QStringLiteral("insert_drive_file"), QStringLiteral("Binary file"), m_path,
                                               this);
        }
    } else {
        next = MediaPreviewPanels::message(QStringLiteral("image_not_supported"), QStringLiteral("File not found"),
                                           m_path, this);
    }
    m_body = next;
    m_layout->addWidget(m_body);
    // A child created under a parent that is already visible starts hidden.
    m_body->show();
}

void MediaPreviewWidget::_openInDefaultPlayer()
{
    // A panel can outlive its file for a moment: _resolveSource clears the path before the body is
    // replaced.
    if (!m_localFilePath)
        return;
    if (mediaPreviewOpenerForTest()) {
        mediaPreviewOpenerForTest()(*m_localFilePath);
        return;
    }
    // fromLocalFile escapes characters such as "#" that would otherwise be read as parts of the
    // URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(*m_localFilePath));
}

} // namespace orvane
