/*
 * Supplies the answers a subclass inherits for whatever it does not override: fixed values, empty
 * containers and a pull that ends at once. The class has no fields, so the answers do not depend
 * on call order.
 */
#include "app/ide/workbench/project_editor_shell_sources.h"

namespace orvane {

bool ProjectEditorShellSources::filesLoading() const
{
    return false;
}

QString ProjectEditorShellSources::selectedProjectId() const
{
    return QString();
}

WorkbenchSurface ProjectEditorShellSources::workbenchSurface() const
{
    return WorkbenchSurface::dev;
}

QList<IdeLayoutZoneId> ProjectEditorShellSources::layoutOrder() const
{
    return defaultIdeLayoutOrder();
}

bool ProjectEditorShellSources::isAnyChatStreaming() const
{
    return false;
}

qint64 ProjectEditorShellSources::fileListRevision() const
{
    return 0;
}

QList<FileModel> ProjectEditorShellSources::effectiveFileModels() const
{
    return {};
}

QCoro::Task<void> ProjectEditorShellSources::pullFromGateway(QString, std::function<void()>)
{
    // Finishes without running the callback, so a caller must not rely on the callback alone to
    // end its loading state.
    co_return;
}

QStringList ProjectEditorShellSources::cachedFilePaths() const
{
    return {};
}

std::optional<QString> ProjectEditorShellSources::cachedText(const QString &) const
{
    return std::nullopt;
}

QList<QPointer<ChangeNotifier>> ProjectEditorShellSources::watched() const
{
    return {};
}

} // namespace orvane
