#pragma once

#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"

namespace orvane::test {

// The IDE as a test sets it: a project root and an edit lock.
class FakeAiIdePort final : public AiIdePort {
public:
    std::optional<QString> root;
    std::optional<QString> lockMemberId;
    ProjectRole lockRole = ProjectRole::view;
    bool lockSupportSession = false;

    std::optional<QString> projectRoot() const override { return root; }
    QStringList openFilePaths() const override { return {}; }
    std::optional<QString> activeFilePath() const override { return std::nullopt; }
    bool localDiskIsSourceOfTruth() const override { return true; }
    qint64 diskRevision() const override { return 0; }
    QMap<QString, QString> aiDiffBaselinesSnapshot() const override { return {}; }
    bool removeAiDiffBaselineAndReviewPair(const QString &) override { return false; }
    void suppressDiskWatchForPath(const QString &) override {}
    void notifyLocalDiskWrite(const QString &) override {}
    std::optional<QString> editorLockMemberId() const override { return lockMemberId; }
    ProjectRole editorLockRole() const override { return lockRole; }
    bool editorLockIsSupportSession() const override { return lockSupportSession; }
    bool isCloudAutoSaveEnabled() const override { return true; }
};

// The open project and the signed-in user as a test sets them.
class FakeAiAssistantEnvironment final : public AiAssistantEnvironment {
public:
    std::optional<QString> projectId;
    std::optional<QString> projectTypeId;
    QString userId;
    mutable FakeAiIdePort idePort;

    std::optional<QString> openProjectId() const override { return projectId; }
    std::optional<QString> openProjectTypeId() const override { return projectTypeId; }
    QString signedInUserId() const override { return userId; }
    AiIdePort &ide() const override { return idePort; }
};

} // namespace orvane::test
