#pragma once

#include "app/ai/model/ai_agent_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// What the prompt optimiser is asked: its instructions and the user's draft
// with a compact picture of the workspace (paths only, never file bodies).
struct PromptOptimizationRequest {
    QString systemText;
    QString userText;

    friend bool operator==(const PromptOptimizationRequest &, const PromptOptimizationRequest &) = default;
};

// Narrow-edit judgement and the likely target file of a draft.
class AiEditScopeHelper {
public:
    static AiEditScopeHelper &instance();

    // Comments, typos, renames and other surgical requests, as whole words.
    bool isNarrowEditRequest(const QString &draft) const;
    // The active file when the draft names it, else the first project path
    // it names (by file name, with or without underscores), else the active file.
    std::optional<QString> resolveTargetFilePath(const QStringList &projectPaths,
                                                 const std::optional<QString> &activeFile,
                                                 const QString &draft) const;
};

// Builds the optimisation request of a draft prompt and cleans the answer.
class PromptRegenerationHelper {
public:
    static constexpr int maxIndexPaths = 120;

    static PromptRegenerationHelper &instance();

    PromptOptimizationRequest composeRequest(AiAgentMode mode, bool projectSelected, const QString &draft,
                                             const QStringList &openTabPaths, const QStringList &projectPaths,
                                             const std::optional<QString> &activeFile) const;
    // None for a service error or an empty answer.
    std::optional<QString> parseOptimizedResponse(const QString &answer) const;

    static QString modeDescription(AiAgentMode mode);

    QString _buildWorkspaceContext(const QString &draft, const QStringList &openTabPaths,
                                   const QStringList &projectPaths, const std::optional<QString> &activeFile) const;
    QStringList _neededResourcePaths(const std::optional<QString> &target,
                                     const std::optional<QString> &activeFile) const;
    static QStringList _prioritizedIndexPaths(const QStringList &neededResources, const QStringList &openTabPaths,
                                              const QStringList &projectPaths, const std::optional<QString> &activeFile);
    static QString _cleanResponse(const QString &answer);
    static bool _isServiceError(const QString &answer);
};

} // namespace orvane
