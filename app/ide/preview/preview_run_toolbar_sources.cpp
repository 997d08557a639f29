/*
 * Stands in for the run controls' surroundings when no project or IDE session is behind them. The
 * preview platform is the exception: it is read and written through ControllerDebug.
 */
#include "app/ide/preview/preview_run_toolbar_sources.h"

#include "app/ide/controller_debug.h"

namespace orvane {

// Kept by reference, so debug must outlive this object.
PreviewRunToolbarSources::PreviewRunToolbarSources(ControllerDebug &debug) : m_debug(debug) {}

std::optional<QString> PreviewRunToolbarSources::projectRoot() const
{
    return std::nullopt;
}

std::optional<ProjectModel> PreviewRunToolbarSources::openProject() const
{
    return std::nullopt;
}

QCoro::Task<bool> PreviewRunToolbarSources::confirmUnsavedSaves(QWidget *)
{
    // Nothing is asked here, so the caller is told to go on.
    co_return true;
}

void PreviewRunToolbarSources::showDesignSurface() {}

bool PreviewRunToolbarSources::isDesignSurface() const
{
    return false;
}

QCoro::Task<void> PreviewRunToolbarSources::showOutOfMemoryDialog(QWidget *, ProjectModel)
{
    co_return;
}

PreviewTargetPlatform PreviewRunToolbarSources::storedPreviewPlatform() const
{
    return m_debug.previewPlatform();
}

void PreviewRunToolbarSources::storePreviewPlatform(PreviewTargetPlatform target)
{
    m_debug.setPreviewPlatform(target);
}

} // namespace orvane
