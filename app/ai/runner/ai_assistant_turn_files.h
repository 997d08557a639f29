#pragma once

#include "app/ai/controller/ai_turn_files.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/runner/ai_runner_owner.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

class TurnSession;
class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantEditedFiles;
class AiAssistantProjectFiles;
class AiTurnFileBaselines;

// The files a turn edits: the paths the agent names, confined to the
// project; the cloud project's changed files pulled into the cloud file
// cache, the assistant's overlay and the IDE's clean copies (deferred while
// the turn streams); and the live diff cards of the files the agent edited,
// computed on a worker while the turn streams.
class AiAssistantTurnFiles final : public AiTurnFiles {
public:
    AiAssistantTurnFiles(AiAssistantCore &core, AiAssistantProjectFiles &files, AiAssistantEditedFiles &editedFiles,
                         AiAssistantToolsCore &toolsCore,
                         const AiAssistantEnvironment &environment, AiAssistantStreamDisplay &streamDisplay,
                         AiTurnFileBaselines &baselines);
    ~AiAssistantTurnFiles() override { *m_alive = false; }

    QCoro::Task<void> pullCloudEditIntoWorkspace(TurnScope scope, QStringList paths, bool flush) override;
    // One computation per path at a time; a card that already shows a
    // change is not recomputed.
    void ensureLiveFileDiffCardForPath(const QString &chatId, const QString &path) override;

    // The project-relative form of a path an agent named, or none for one
    // that leaves the project ("../x", "/etc/passwd"); a refusal is logged.
    static std::optional<QString> confinedAgentPath(const QString &path);
    // The cloud project the scope's turn works in, or none for a local one.
    std::optional<QString> cloudProjectIdOfTurn(const TurnScope &scope) const;
    // The files an event applied count as edited in the chat; on a cloud
    // project their new text is pulled (deferred while the turn streams).
    void noteAppliedEdits(const TurnScope &scope, const QSet<QString> &appliedBefore);
    // The text the live diff starts from: the turn's stream baseline, the
    // session's text, the IDE's AI-diff baseline, else its clean copy.
    std::optional<QString> memoryBaselineForLiveDiff(const TurnScope &scope, const QString &path) const;
    // The richer card of the path into the leg text, the activities and the
    // timeline of the live display; a card no richer than the shown one
    // changes nothing.
    void applyLiveFileDiffCard(const TurnScope &scope, const AiFileDiffActivity &card, const QString &path);
    // The paths whose live diff is being computed.
    const QSet<QString> &liveDiffPathsInFlight() const { return _liveDiffPathsInFlight; }

private:
    // The live diff of one path on a worker, applied to the turn that asked.
    QCoro::Task<void> _runLiveFileDiff(QString chatId, std::weak_ptr<TurnSession> session,
                                       LiveFileDiffIsolateRequest request, std::optional<QString> cachedText);
    // The first file-diff activity of the path; -1 when there is none.
    static qsizetype _indexOfFileDiffForPath(const AiActivityItemList &activities, const QString &path);
    // The paths go back to the front of the pending set, in their order.
    void _requeueCloudPullPaths(const QStringList &paths);
    // The pulled texts go to the overlay and the IDE's clean copies; after
    // the turn (not mid-turn) open editors of them are told to reload.
    void _applyPulledCloudFiles(const TurnScope &scope, const QString &projectId, const QStringList &pulled,
                                bool midTurn);
    AiRunnerOwner _owner() const;

    AiAssistantCore &m_core;
    AiAssistantProjectFiles &m_files;
    AiAssistantEditedFiles &m_editedFiles;
    AiAssistantToolsCore &m_toolsCore;
    const AiAssistantEnvironment &m_environment;
    AiAssistantStreamDisplay &m_streamDisplay;
    AiTurnFileBaselines &m_baselines;
    QSet<QString> _liveDiffPathsInFlight;
    // Pulls and workers finish later: this object may be gone by then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
