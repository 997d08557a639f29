#pragma once

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/model/ai_status_step.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace orvane {

class MessageModel;

// The named recognition patterns of the message markup, compiled once per
// process and shared by every worker.
struct AiChatDisplayPatterns {
    AiTextPattern thinkingOpener;
    AiTextPattern thinkingClosed;
    AiTextPattern statusClosed;
    AiTextPattern statusOpen;
    AiTextPattern reportClosed;
    AiTextPattern reportOpen;
    AiTextPattern designBriefClosed;
    AiTextPattern designBriefOpen;
    AiTextPattern designBriefHeading;
    AiTextPattern questionClosed;
    AiTextPattern filePathInResponse;
    AiTextPattern hiddenBlocks;
    AiTextPattern leakedFenceLabelLine;
    AiTextPattern summaryHeadingLine;
    AiTextPattern recommendedLabelSuffix;
    AiTextPattern statusStateWord;
    AiTextPattern statusBracketWord;
    AiTextPattern statusCheckBox;
    AiTextPattern statusBullet;

    AiChatDisplayPatterns();
};

// Named options of the message parse; every one has its default.
struct AiChatDisplayParseOptions {
    AiFileContents existingFiles;
    AiFileContents fileBaselines;
    // The caller's cache; written during the parse, so never shared by two
    // parses that run at once.
    AiFileDiffCache *fileDiffCache = nullptr;
    bool includeDeliveryFallback = true;
    bool isStreaming = false;
    bool processLogOnly = false;
    std::optional<QString> projectTypeId;
};

// Stateless readers of the assistant message markup.
class AiChatDisplayHelper {
public:
    static const AiChatDisplayPatterns &patterns();

    // One line of a status body by the first matching form, its label
    // normalised for the project's stack; none for a line that matches no
    // form or whose label ends up empty.
    static std::optional<AiStatusStep> parseStatusLine(const QString &line, const QString &projectTypeId = QString());
    // Each line's reading by the line, kept by one caller across bodies: a
    // reply repeats its plan in every status block.
    using StatusLineReadings = QHash<QString, std::optional<AiStatusStep>>;
    static QList<AiStatusStep> _parseStatusLines(const QString &body, const QString &projectTypeId = QString(),
                                                 StatusLineReadings *readings = nullptr);

    // The to-do steps of a message: status blocks (the open one while
    // streaming) and status entries merged, de-duplicated, proved by the
    // message's activities and freed of repeats of file changes.
    static QList<AiStatusStep> _resolveStatusSteps(const AiActivityItemList &activities, bool isStreaming,
                                                   const QString &projectTypeId, const QString &text);
    static QList<AiStatusStep> _dedupeStatusSteps(const QList<AiStatusStep> &steps);
    static QList<AiStatusStep> _reconcileStatusWithActivities(const QList<AiStatusStep> &steps,
                                                              const AiActivityItemList &activities,
                                                              const QStringList &editedPaths, bool isStreaming);
    static QList<AiStatusStep> reconcileStatusWithActivities(const QList<AiStatusStep> &steps,
                                                             const AiActivityItemList &activities, bool isStreaming)
    {
        return _reconcileStatusWithActivities(steps, activities, {}, isStreaming);
    }
    static QList<AiStatusStep> _hideFileDiffDuplicateStatusSteps(const QList<AiStatusStep> &steps,
                                                                 const AiActivityItemList &activities);
    static QString _streamingStatusLabel(const QList<AiStatusStep> &steps, bool isStreaming);
    static QStringList _editedPathsFromResponse(const QString &text);
    static QStringList _pathsInLabel(const QString &label);

    // A question object; none without id, prompt or a usable option.
    static std::optional<AiQuestionPrompt> questionFromJson(const QJsonObject &object);

    // Removes every line that still shows a block label (the rest of a
    // broken block) together with the line break before it.
    static QString removeLeakedFenceLabelLines(const QString &text);

    // Paths of the closed write, edit and file blocks, in order.
    static QStringList filePathsInResponse(const QString &text);

    // --- The whole message ---------------------------------------------
    using ParseOptions = AiChatDisplayParseOptions;
    // Pure apart from the caller's file-diff cache; any thread.
    static ParsedAiChatDisplay parse(const QString &text, const ParseOptions &options = ParseOptions());

    // --- Questions and answers -----------------------------------------
    static QList<AiQuestionPrompt> questionsForUi(const QString &text,
                                                  const ParsedAiChatDisplay *cachedDisplay = nullptr);
    static bool shouldScanForQuestions(const QString &text);
    static QList<AiQuestionPrompt> _extractQuestions(const QString &text);
    static std::optional<AiQuestionPrompt> _parseQuestion(const QString &text);
    // A decoded map or a JSON text; anything else gives none.
    static std::optional<AiQuestionPrompt> questionFromJson(const QVariant &value);
    // Offsets [start, end) of the balanced objects that may be questions.
    static QList<std::pair<qsizetype, qsizetype>> _jsonObjectCandidates(const QString &text);
    static std::optional<qsizetype> _balancedJsonEnd(const QString &text, qsizetype start);
    static std::pair<QString, bool> _questionOptionLabel(const QString &label, bool recommendedFlag);
    static bool _readTruthy(const QVariant &value);
    static QString _stripQuestionPayloads(const QString &text);
    static QList<AiQuestionPrompt> _extractQuestionFencesOnly(const QString &text);
    // Keyed by assistant message uid, ":" and question id.
    static QMap<QString, QString> questionAnswersFromHistory(const QList<MessageModel> &messages);
    static bool isUserAnswerMessage(const QString &text);
    // (answer, prompt) pairs.
    static QList<std::pair<QString, QString>> userAnswerPairs(const QString &text);
    static std::optional<QString> userAnswerPreview(const QString &text);
    static std::optional<QString> userAnswerQuestionPrompt(const QString &text);

    // --- Summary and developer dumps -----------------------------------
    static QString _buildSummaryText(const AiActivityItemList &activities, bool includeDeliveryFallback,
                                     bool isStreaming, const QString &text);
    static QString _closingSource(const QString &text);
    static QString _lastAssistantProseGap(const QString &text);
    static QString _extractUserFacingSummary(const QString &text);
    static QString _presentableRecap(const QString &text);
    static QString _withoutDeveloperDump(const QString &text);
    static std::optional<QString> _visibleRemainder(const QString &trimmedLine);
    static bool _isDeveloperDumpLine(QStringView line);
    static bool _looksLikeCodeBlock(const QString &text);
    static bool _isMostlyQuestionJson(const QString &text);
    static bool _streamingSummaryIsPresentable(const QString &text, const QString &candidate);
    static QString collapseRepeatedParagraphs(const QString &text);
    static QString collapseRepeatedExactCopy(const QString &text);
    static QString collapseRepeatedHarnessProse(const QString &text);

    // --- Thinking prose ------------------------------------------------
    static QString _sanitizeThinkingProse(const QString &text);
    static QString flowThinkingProseForDisplay(const QString &text);
    static bool _isThinkingCodeLine(QStringView trimmedLine);
    static bool _proseLineLooksStructured(const QString &trimmedLine);
    static QString _stripCodeFences(const QString &text);

    // --- Titles and copy text ------------------------------------------
    static QString defaultChatTitleForIndex(int n);
    static bool isDefaultChatTitle(const QString &title);
    static QString chatTitleFromMessage(const QString &text);
    static QString forkChatTitleFrom(const QString &title);
    static QString displayTabTitle(const QString &title);
    static QString copyableAssistantText(const QString &text);
    static QString chatSummary(const QString &text);
    static QString _cleanChatTitleLine(const QString &line);
};

} // namespace orvane
