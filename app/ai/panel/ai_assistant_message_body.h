#pragma once

#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/panel/ai_interrupted_turn_recovery.h"
#include "app/remote/message_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvane {

class AiMessageBlockFactory;
class AiStreamKeyedColumnWidget;
class AiStreamSubtreeCacheWidget;
class AiTurnProgressStrip;
class ControllerAiAssistant;
struct AiWorkLogBlockInput;

// What one assistant body is drawn from. The display is shared, not copied:
// two inputs hold the same display when they point at the same record.
struct AiAssistantMessageBodyInputs {
    MessageModel message;
    std::shared_ptr<const ParsedAiChatDisplay> display;
    bool isStreaming = false;
    std::optional<qint64> streamStartedAt;
    bool excludedFromContext = false;
    std::function<void()> onToggleContext;
    std::function<void()> onDeleteTurn;
    // The turn's recovery offer, carried by the action row.
    std::optional<AiInterruptedTurnRecovery> recovery;
    std::optional<AiTurnPlan> turnPlan;
    std::optional<QString> streamingLabelOverride;
    bool showCompletedActions = true;
    bool waitingForQuestionAnswer = false;
    // The open project's root, for the work log's caption.
    std::optional<QString> projectRoot;
    // The assistant the reply belongs to: the work log follows its live
    // thinking and its IDE session. None in views drawn without one.
    ControllerAiAssistant *assistant = nullptr;
};

// One assistant reply of the transcript, drawn from its display record: the
// streaming layout for the live row, the completed layout for stored replies.
// Every block comes from the block factory. While streaming, each block is
// remade only when its own fingerprint changes; a large finished reply adds
// its heavy blocks (cards, diagrams, questions, plan) two frames after it is
// first shown.
class AiAssistantMessageBody : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype heavyContentLength = 8000;
    static constexpr qsizetype heavySummaryLength = 1200;
    static constexpr qsizetype heavyItemCount = 9;
    static inline const QString waitingForAnswerLabel = QStringLiteral("Waiting for your answer…");

    explicit AiAssistantMessageBody(AiAssistantMessageBodyInputs inputs, QWidget *parent = nullptr);
    AiAssistantMessageBody(AiAssistantMessageBodyInputs inputs, AiMessageBlockFactory &factory,
                           QWidget *parent = nullptr);
    ~AiAssistantMessageBody() override;

    // The parent hands over new inputs: the same reply updates in place, a
    // different one starts over (its heavy blocks deferred again).
    void setInputs(AiAssistantMessageBodyInputs inputs);
    const AiAssistantMessageBodyInputs &inputs() const { return m_inputs; }

    bool heavyChromeReady() const { return _heavyChromeReady; }

    static bool _shouldDeferHeavyChrome(const AiAssistantMessageBodyInputs &inputs);
    static bool _sameAssistantBodyIdentity(const AiAssistantMessageBodyInputs &a,
                                           const AiAssistantMessageBodyInputs &b);

private:
    struct Derived;

    void _scheduleHeavyChrome();
    void _build();
    void _buildCompletedBody(const Derived &derived);
    void _addHeavyBlocks(QVBoxLayout *column, int at);
    void _buildStreamingBody(const Derived &derived);
    void _clearLayout();
    void _dropStreamingSlots();
    void _updateStreamingQuestions(const ParsedAiChatDisplay &display);
    QWidget *_summaryBlock(const QString &summary, QWidget *parent) const;
    AiWorkLogBlockInput _workLogInput(const Derived &derived) const;
    QWidget *_workLogBlock(const Derived &derived, QWidget *trailing, QWidget *parent) const;
    void _refreshStreamingWorkLog(const Derived &derived, QWidget *trailing);
    QWidget *_inset(QWidget *child, QWidget *parent) const;

    AiAssistantMessageBodyInputs m_inputs;
    AiMessageBlockFactory &m_factory;
    QVBoxLayout *m_layout;
    bool _heavyChromeReady = false;
    // Frame callbacks of an earlier reply find a newer number and do nothing.
    quint64 m_heavyGeneration = 0;

    // The completed layout's column, made anew on each build.
    QWidget *m_completed = nullptr;
    // Where the heavy blocks go once ready, while the column lacks them.
    int m_heavyAt = -1;

    // The streaming layout's blocks, kept from one refresh to the next.
    struct StreamingSlots {
        AiStreamSubtreeCacheWidget *status = nullptr;
        // Kept view by view: a new entry adds one view, not the whole column.
        AiStreamKeyedColumnWidget *commentaries = nullptr;
        // Made once and then updated in place, so the finished parts of the
        // growing log keep their views.
        AiStreamSubtreeCacheWidget *workLog = nullptr;
        std::optional<QString> workLogFingerprint;
        // The work log's trailing summary: cached on its own, so a new
        // summary shows at once even while the log itself is unchanged.
        AiStreamSubtreeCacheWidget *trailingSummary = nullptr;
        AiStreamSubtreeCacheWidget *summary = nullptr;
        AiStreamKeyedColumnWidget *structural = nullptr;
        QWidget *questions = nullptr;
        QHash<QString, QWidget *> questionViews;
        AiTurnProgressStrip *strip = nullptr;
        // Which blocks and gaps the column holds, in order.
        QList<int> shape;
    };
    std::unique_ptr<StreamingSlots> m_streaming;
};

} // namespace orvane
