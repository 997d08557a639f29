#pragma once

#include "app/ai/controller/ai_turn_binding.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantProjectFiles;
class AiAssistantTranscript;

// The before texts that a turn's file-diff cards draw from, live and in the
// stored replies. A baseline map goes from a project path to the file's text
// before the turn's edits: "" when there is none, "\u0001" when one exists
// but is not carried (live parses only). Paths the agent writes are matched
// as written, normalised (slashes, no leading one) and by their catalog path.
// Protected paths never leave this class.
class AiTurnFileBaselines {
public:
    AiTurnFileBaselines(AiAssistantCore &core, const AiAssistantProjectFiles &files,
                        AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment);

    // ---- The turn's own record ------------------------------------------------------------
    // Records a non-empty text under the path's three forms in the turn's
    // stream baselines.
    void rememberStreamBaseline(const TurnScope &scope, const QString &path, const QString &text);
    // Puts the text (also an empty one) under the path's three forms.
    void aliasBaseline(QMap<QString, QString> &map, const QString &path, const QString &text) const;

    // ---- Matching paths ---------------------------------------------------------------------
    // The value under the exact path, else the normalised one, else the one
    // key ending in the file name (two different keys: none). An empty value
    // counts as found.
    static std::optional<QString> baselineLookup(const QMap<QString, QString> &map, const QString &path);
    // The single known project path (files, then overlay) matching the path
    // or its file name; none when there is none or more than one.
    std::optional<QString> catalogPathForBaseline(const QString &path) const;
    // The file's current text in the session, else empty.
    QString sessionContentForBaseline(const QString &path) const;
    // Paths a reply writes or fences, in order of discovery, without repeats.
    static QStringList pathsInStreamResponse(const QString &text);
    // Those, then the paths it says it explored, read or checked.
    static QStringList pathsReferencedInMessage(const QString &text);

    // ---- The live turn ----------------------------------------------------------------------
    // The live parse's map of the paths the text names: "\u0001" when a
    // before text exists, "" when none does. No file text is carried.
    QMap<QString, QString> lightweightStreamBaselinesForParse(const TurnScope &scope, const QString &text);
    // The map the live or just-finished turn's diff cards draw from (the
    // chat on screen for an unbound scope). The same map object comes back
    // until the set of applied paths changes: redraws repeat no lookups,
    // disk or HEAD reads.
    QMap<QString, QString> streamBaselinesForDisplay(const TurnScope &scope);

    // ---- User messages ----------------------------------------------------------------------
    // The baselines stored with the user message the scope's turn answers.
    QMap<QString, QString> userBaselinesForPendingTurn(const TurnScope &scope) const;
    // The baselines of the nearest user message before the given one in the
    // visible transcript.
    QMap<QString, QString> userBaselinesBeforeAssistant(const QString &messageId) const;
    // Those merged with `baselines`: real texts replace, empty ones only
    // fill paths the user side lacks.
    QMap<QString, QString> mergeTurnUserBaselines(const QString &messageId,
                                                  const QMap<QString, QString> &baselines) const;
    // A stored reply's baselines for the message display cache: the user
    // baselines before it merged with its own.
    QMap<QString, QString> fileBaselinesForDisplayCache(const QString &messageId,
                                                        const QMap<QString, QString> &baselines) const;

    // ---- The sealed reply -------------------------------------------------------------------
    // What the sealed reply stores: the turn's stream baselines.
    QMap<QString, QString> persistedFileBaselines(const TurnScope &scope) const;
    // Completes those with the old texts the live diff cards showed and the
    // stream baselines still missing.
    void seedPersistedBaselinesFromStreamDisplay(const TurnScope &scope, QMap<QString, QString> &baselines) const;

    // ---- Stored replies ---------------------------------------------------------------------
    // Every baseline of the visible transcript; later real ones win.
    QMap<QString, QString> storedChatFileBaselines() const;
    // The before texts for drawing a stored reply, and the files it may name
    // as existing.
    QMap<QString, QString> fileBaselinesForResponse(const QString &messageId, const QString &text,
                                                    const QMap<QString, QString> &stored) const;
    QMap<QString, QString> existingFilesForResponse(const QString &messageId, const QString &text,
                                                    const QMap<QString, QString> &stored) const;

private:
    AiAssistantCore &m_core;
    const AiAssistantProjectFiles &m_files;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
};

} // namespace orvane
