#pragma once

#include "app/ide/preview/preview_run_toolbar_sources.h"

#include <QList>
#include <QStringList>

namespace orvane::test {

// Run-control sources that record what the controls asked of the workbench:
// "design" when the design surface is brought forward, "out of memory: <id>"
// when the machine offer is shown. The stored target is the debug
// controller's unless the test gives one.
class RecordingRunToolbarSources final : public PreviewRunToolbarSources {
public:
    using PreviewRunToolbarSources::PreviewRunToolbarSources;

    std::optional<QString> projectRoot() const override { return root; }
    std::optional<ProjectModel> openProject() const override { return project; }
    QCoro::Task<bool> confirmUnsavedSaves(QWidget *) override
    {
        ++confirmations;
        co_return allowRun;
    }
    void showDesignSurface() override
    {
        events.append(QStringLiteral("design"));
        onDesign = true;
    }
    bool isDesignSurface() const override { return onDesign; }
    QCoro::Task<void> showOutOfMemoryDialog(QWidget *, ProjectModel shown) override
    {
        events.append(QStringLiteral("out of memory: ") + shown.uid);
        co_return;
    }
    PreviewTargetPlatform storedPreviewPlatform() const override
    {
        return stored ? *stored : PreviewRunToolbarSources::storedPreviewPlatform();
    }
    void storePreviewPlatform(PreviewTargetPlatform target) override
    {
        if (!stored) {
            PreviewRunToolbarSources::storePreviewPlatform(target);
            return;
        }
        stored = target;
        stores.append(target);
    }

    std::optional<QString> root = QStringLiteral("cloud://p1");
    std::optional<ProjectModel> project;
    bool allowRun = true;
    int confirmations = 0;
    bool onDesign = false;
    QStringList events;
    std::optional<PreviewTargetPlatform> stored;
    QList<PreviewTargetPlatform> stores;
};

} // namespace orvane::test
