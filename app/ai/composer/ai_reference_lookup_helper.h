#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

namespace orvane {

// One answer the user can pick when a named reference is unclear.
struct AiReferenceClarificationOption {
    QString id;
    QString label;
    std::optional<QString> description;
    bool recommended = false;

    friend bool operator==(const AiReferenceClarificationOption &, const AiReferenceClarificationOption &) = default;
};

// The verified pre-check of a turn whose message names another of the user's
// repositories: which repositories are meant, what they really declare and
// contain on disk, and whether to ask the user before any work starts. All
// operations are synchronous and keep no state.
class AiReferenceLookupHelper {
public:
    // Project name to its local folder, in the dashboard's order.
    using ProjectFolders = QList<QPair<QString, QString>>;

    static bool shouldRunForMessage(const QStringList &composerChipPaths, const QStringList &editedPaths,
                                    const QStringList &conversationTexts, const QString &message);
    static AiReferenceLookupResult lookup(const QStringList &composerChipPaths, const QStringList &editedPaths,
                                          const ProjectFolders &projectFolders, const QString &projectRoot,
                                          const QString &message);

    static std::optional<QString> resolveSiblingRoot(const ProjectFolders &projectFolders, const QString &projectRoot,
                                                     const QString &repoName);
    static QStringList extractSearchTerms(const QStringList &mentionNames, const QString &message);
    static QStringList enrichSearchTerms(const QStringList &terms, const QStringList &composerChipPaths,
                                         const QStringList &editedPaths);

    static bool _mentionsKnownRepo(const QString &message);
    static QList<AiReferenceMention> _detectMentions(const ProjectFolders &projectFolders, const QString &projectRoot,
                                                     const QString &message);
    static bool _localDirectoryExists(const QString &path);
    static QString _basename(const QString &path);

    static AiReferenceRepoFindings _scanRepo(const QString &repoName, const QString &root, const QStringList &terms);
    static QStringList _scanLocalAnchors(const QStringList &excludedRoots, const QString &projectRoot,
                                         const QStringList &terms);
    static QStringList _candidateFiles(int maxFiles, int budget, const QString &root);
    static void _walkLimited(const QString &folder, int budget, const std::function<void(const QString &)> &offer);
    static QStringList _readDependencyNames(const QString &root);
    static std::optional<QString> _firstMatchingLine(const QString &text, const QString &term);
    static int _editDistance(const QString &a, const QString &b);
    static QString _primaryToken(const QString &dependency);

    static bool _shouldClarify(const QList<AiReferenceRepoFindings> &findings, const QStringList &localAnchors,
                               const QList<AiReferenceMention> &mentions, const QStringList &terms);
    static QString _buildPromptSection(const QList<AiReferenceRepoFindings> &findings, const QStringList &localAnchors,
                                       const QList<AiReferenceMention> &mentions, bool needsClarification,
                                       const QStringList &terms);
    // The markup (trimmed), the options and the question text.
    static std::tuple<QString, QList<AiReferenceClarificationOption>, QString>
    _buildClarification(const QList<AiReferenceRepoFindings> &findings, const QStringList &localAnchors,
                        const QList<AiReferenceMention> &mentions, const QStringList &terms);
    static QString _jsonString(const QString &text);

    static const QStringList &knownRepoNames();
};

} // namespace orvane
