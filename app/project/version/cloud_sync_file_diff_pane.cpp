/*
 * Shows one widget for the selected file: its diff, a media preview, a binary placeholder, a busy
 * mark or a short message. Each setInputs retires the old content and has build make a new one, so
 * no view is reused between files. build tests its cases in order and the first match wins, which
 * makes that order part of the behaviour. Previews and diff views come from the port; it may be
 * null, but otherwise must outlive the pane, since each rebuild can call it.
 */
#include "app/project/version/cloud_sync_file_diff_pane.h"

#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/project/version/cloud_sync_pane_labels.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *diffPaneText(const QString &text, const char *name, QWidget *parent = nullptr)
{
    // Without a parent here, the label gets one when setInputs adds it to the layout.
    QLabel *label = cloudSyncCentredText(text, name);
    if (parent)
        label->setParent(parent);
    return label;
}

} // namespace

CloudSyncBinaryFileDiffPlaceholder::CloudSyncBinaryFileDiffPlaceholder(const QString &path,
                                                                       std::optional<CloudPushFileChangeKind> kind,
                                                                       const std::optional<QString> &projectRoot,
                                                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("binaryPlaceholder"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(OrvaneIcons::pixmap(QStringLiteral("layers"), 48, rgba(OrvaneColors::mutedText)));
    column->addWidget(glyph, 0, Qt::AlignCenter);
    auto *name = diffPaneText(ProjectWorkspaceHelper::fileNameForPath(path), "binaryName", this);
    name->setStyleSheet(QStringLiteral("color: #F2F2F2; font-weight: bold;"));
    column->addWidget(name);
    // An unknown size leaves the line out. An empty file still has a size, 0, and so keeps its
    // line.
    if (const std::optional<QString> size = sizeLabel(path, kind, projectRoot))
        column->addWidget(diffPaneText(*size, "binarySize", this));
    column->addWidget(diffPaneText(kindLine(kind), "binaryKind", this));
    column->addStretch(1);
}

std::optional<QString> CloudSyncBinaryFileDiffPlaceholder::sizeLabel(const QString &path,
                                                                     std::optional<CloudPushFileChangeKind> kind,
                                                                     const std::optional<QString> &projectRoot)
{
    // A deleted file has no current content to measure, and without a root the path cannot be
    // resolved. An unknown kind passes, so the size can show before the diff result arrives.
    if (kind == CloudPushFileChangeKind::deleted || !projectRoot)
        return std::nullopt;
    // For a virtual root the size comes from the file cache, looked up by the path as given,
    // rather than from the file system.
    if (CloudWorkspaceHelper::isVirtualRoot(*projectRoot)) {
        const std::optional<qint64> bytes = CloudWorkspaceFileCache::byteLength(path);
        if (!bytes)
            return std::nullopt;
        return cloudSyncBinarySizeLabel(*bytes);
    }
    const std::optional<QString> absolute = ProjectWorkspaceHelper::absoluteFilePath(*projectRoot, path);
    if (!absolute)
        return std::nullopt;
    const QFileInfo info(*absolute);
    // A missing file, a folder or an unreadable file gives no size. For the rest it is the size on
    // disk now, which may differ from the one in the shown version.
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return cloudSyncBinarySizeLabel(info.size());
}

QString CloudSyncBinaryFileDiffPlaceholder::kindLine(std::optional<CloudPushFileChangeKind> kind)
{
    // No kind means that no diff result is there yet, so the line says nothing about what happened
    // to the file.
    if (!kind)
        return QStringLiteral("Binary file");
    switch (*kind) {
    case CloudPushFileChangeKind::added:
        return QStringLiteral("Binary file added in this version");
    case CloudPushFileChangeKind::deleted:
        return QStringLiteral("Binary file deleted in this version");
    case CloudPushFileChangeKind::modified:
        break;
    }
    return QStringLiteral("Binary file changed in this version");
}

CloudSyncFileDiffPane::CloudSyncFileDiffPane(CloudSyncViewPort *port, QWidget *parent) : QWidget(parent), m_port(port)
{
    setObjectName(QStringLiteral("fileDiffPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Empty inputs put the "Select a file" message in place from the start. The layout has to
    // exist by now, because setInputs adds to it.
    setInputs({});
}

void CloudSyncFileDiffPane::setInputs(const Inputs &inputs)
{
    // Deletion is deferred because the call may come from a signal of the old content itself. It
    // is hidden at once, or both widgets would show until the event loop deletes it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = build(inputs);
    layout()->addWidget(m_content);
    m_content->show();
}

QString CloudSyncFileDiffPane::shownText() const
{
    // Content that is not a label, such as the binary placeholder, fails the cast and gives an
    // empty string.
    const auto *label = qobject_cast<const QLabel *>(m_content);
    return label ? label->text() : QString();
}

QWidget *CloudSyncFileDiffPane::build(const Inputs &inputs)
{
    if (!inputs.selectedPath)
        return diffPaneText(QStringLiteral("Select a file to view changes"), "diffMessage");
    const QString path = *inputs.selectedPath;
    const std::optional<CloudPushFileChangeKind> kind =
        inputs.result ? std::optional<CloudPushFileChangeKind>(inputs.result->kind) : std::nullopt;
    // Media and binary files are known from the path alone, before the diff.
    if (ProjectWorkspaceHelper::isMediaPreviewPath(path)) {
        // An unset kind does not equal deleted, so the preview is shown until a result reports the
        // deletion.
        if (kind == CloudPushFileChangeKind::deleted)
            return diffPaneText(QStringLiteral("Media file deleted in this version"), "diffMessage");
        QWidget *preview = m_port ? m_port->createMediaPreview(path, inputs.projectRoot) : nullptr;
        if (preview) {
            // The key ties the preview to its path: "img/logo.png" gives
            // "cloud-sync-media|img/logo.png".
            preview->setProperty("previewKey", QStringLiteral("cloud-sync-media|") + path);
            return preview;
        }
        return diffPaneText(ProjectWorkspaceHelper::fileNameForPath(path), "diffMessage");
    }
    if (ProjectWorkspaceHelper::isBinaryAssetPath(path))
        return new CloudSyncBinaryFileDiffPlaceholder(path, kind, inputs.projectRoot);
    if (inputs.isLoading) {
        return cloudSyncCentredBusy("diffLoading");
    }
    // Loading was ruled out above, so a result that is still absent means the diff failed. Below
    // this check the result can be read freely.
    if (!inputs.result)
        return diffPaneText(QStringLiteral("Could not load diff"), "diffMessage");
    // A message from the result takes precedence over any diff lines it carries.
    if (inputs.result->message)
        return diffPaneText(*inputs.result->message, "diffMessage");
    // No lines can mean three things, and the kind tells them apart: a deleted file, a new file
    // without content, or a modified file without a difference to show.
    if (inputs.result->diff.lines.isEmpty()) {
        switch (inputs.result->kind) {
        case CloudPushFileChangeKind::deleted:
            return diffPaneText(QStringLiteral("File deleted in this version"), "diffMessage");
        case CloudPushFileChangeKind::added:
            return diffPaneText(QStringLiteral("New empty file"), "diffMessage");
        case CloudPushFileChangeKind::modified:
            break;
        }
        return diffPaneText(QStringLiteral("No changes in this file"), "diffMessage");
    }
    QWidget *view = m_port ? m_port->createDiffView(inputs.result->path, *inputs.result) : nullptr;
    // A null port and a port that returns no view end in the same text, so setInputs gets a widget
    // either way.
    return view ? view : diffPaneText(QStringLiteral("Could not load diff"), "diffMessage");
}

} // namespace orvane
