#pragma once

#include "app/core/slot_table.h"

#include "app/project/git_workflow_helper.h"
#include "app/project/project_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// What the version views need of the editor session, the editor surface,
// Firebase setup, hosting and billing, which sit above the project folder;
// app/shell/feature_hooks.cpp fills every slot at start-up, a stand-in that
// says so once where the feature is not there yet (no unsaved paths, 0
// bytes, no view), and the wiring test checks that none is left empty.
struct CloudSyncViewHooks {
    std::function<QStringList()> unsavedPaths;
    std::function<qint64()> localWriteCounter;
    std::function<std::optional<QString>(const QString &path)> editedContentForPath;
    std::function<QString(const QString &path)> resolveEditorRelativePath;
    std::function<bool(const QString &projectId)> firebaseSetupActive;
    std::function<qint64()> usedGitBytes;
    std::function<void(QWidget *context, const ProjectModel &project, qint64 usedBytes)> openBuyStorage;
    std::function<QWidget *(const QString &path, const CloudPushFileDiffResult &result)> createDiffView;
    std::function<QWidget *(const QString &path, const std::optional<QString> &projectRoot)> createMediaPreview;

    ORVANE_SLOTS("CloudSyncViewHooks", unsavedPaths, localWriteCounter, editedContentForPath, resolveEditorRelativePath,
                 firebaseSetupActive, usedGitBytes, openBuyStorage, createDiffView, createMediaPreview)

    static CloudSyncViewHooks &installed();
    // Whoever fills a hook calls these when its answer changes.
    static void notifyChanged();
    static void notifyLocalWrite();
};

} // namespace orvane
