#pragma once

#include "app/ide/diff/editor_diff_review_services.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

class ControllerAiAssistant;
class ControllerProject;
class ControllerProjectGit;

// The review's services in the program: the assistant, the project's
// files through the workspace helper (confined to the root), version
// history and the "Discard manual edits?" dialog over `dialogContext`.
class EditorDiffReviewAppServices : public EditorDiffReviewServices {
public:
    // None of them is owned; the controllers live for the process.
    EditorDiffReviewAppServices(ControllerAiAssistant &assistant, ControllerProject &project,
                                ControllerProjectGit *git, QWidget *dialogContext);

    QString assistantContentForPath(const QString &path) const override;
    bool assistantIsStreaming() const override;
    bool aiCreatedFile(const QString &path) const override;
    void updateFileContentLocal(const QString &content, const QString &path) override;
    ChangeNotifier *assistantChanges() const override;
    bool projectIsOpen() const override;
    std::optional<QString> readFileSync(const QString &root, const QString &path) const override;
    QCoro::Task<bool> writeFile(QString root, QString path, QString content) override;
    QCoro::Task<bool> deleteFile(QString root, QString path) override;
    void invalidateDiskListing(const std::optional<QString> &root) override;
    QCoro::Task<void> refreshVersionHistory() override;
    QCoro::Task<bool> confirmDiscardManualEdits(QStringList paths) override;

    // The question's text for these paths.
    static QString discardMessage(const QStringList &paths);
    // "Discard manual edits?" over the window of `context`: true only for
    // "Reject changes"; "Cancel", the close button and every other way out
    // answer no.
    static QCoro::Task<bool> askDiscardManualEdits(QWidget *context, QStringList paths);

private:
    ControllerAiAssistant &m_assistant;
    ControllerProject &m_project;
    QPointer<ControllerProjectGit> m_git;
    QPointer<QWidget> m_dialogContext;
};

} // namespace orvane
