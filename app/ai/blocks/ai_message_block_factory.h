#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_report.h"
#include "app/ai/model/ai_status_step.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace orvane {

class ControllerAiAssistant;

// What the work log of one reply is drawn from.
struct AiWorkLogBlockInput {
    QString messageId;
    AiChatTimeline timeline;
    AiActivityItemList activities;
    QString combinedThinking;
    bool thinkingOpen = false;
    bool isStreaming = false;
    std::optional<qint64> streamStartedAt;
    std::optional<qint64> durationMs;
    // The collapse summary shown as the header.
    QString headerLabel;
    // The open project's root, for the file changes the log keeps.
    std::optional<QString> projectRoot;
    // The assistant whose live reply the log's open thinking follows and
    // whose IDE session it watches; none in views drawn without one.
    ControllerAiAssistant *assistant = nullptr;
};

// Makes the views of a reply's blocks. The message body asks it for every
// block and never draws one itself, so richer renderers replace these views
// here without the body changing. Every text it is given is shown as plain
// text. Views are made with `parent` as their parent.
class AiMessageBlockFactory {
public:
    virtual ~AiMessageBlockFactory() = default;

    // The factory views use unless they are given another.
    static AiMessageBlockFactory &standard();

    static QString workLogKey(const QString &messageId) { return QStringLiteral("worklog-v3-") + messageId; }
    static QString questionKey(const QString &messageId, const QString &questionId)
    {
        return QStringLiteral("q-") + messageId + QLatin1Char('-') + questionId;
    }

    virtual QWidget *statusSteps(const QList<AiStatusStep> &steps, bool isStreaming, QWidget *parent);
    // Brings a to-do card this factory made up to date in place, so that a
    // growing reply's card keeps its open state and its measured rows. False
    // when `view` is not such a card or there are no steps; the caller then
    // makes a new view.
    virtual bool updateStatusSteps(QWidget *view, const QList<AiStatusStep> &steps, bool isStreaming);
    virtual QWidget *commentary(const QString &text, bool live, QWidget *parent);
    // `trailing` (may be null) is placed under the log, open or closed; the
    // log takes it as a child.
    virtual QWidget *workLog(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent);
    // Brings a work log this factory made up to date in place, so that the
    // finished parts of a growing reply keep their views. False when `view`
    // is not such a log; the caller then makes a new one. A trailing view
    // the log held and is not given again is deleted with the log's other
    // children, so a caller that keeps it takes it back first.
    virtual bool updateWorkLog(QWidget *view, const AiWorkLogBlockInput &input, QWidget *trailing);
    virtual QWidget *summary(const QString &summary, bool isStreaming, QWidget *parent);
    // A view drawn without an assistant cannot answer: it shows the question
    // read-only.
    virtual QWidget *question(const QString &messageId, const AiQuestionPrompt &question, QWidget *parent,
                              ControllerAiAssistant *assistant = nullptr);
    virtual QWidget *diagram(const QString &source, QWidget *parent);
    virtual QWidget *report(const AiReport &report, QWidget *parent);
    virtual QWidget *designBrief(const AiDesignBrief &brief, QWidget *parent);
    virtual QWidget *planCanvas(const QString &messageId, QWidget *parent, ControllerAiAssistant *assistant = nullptr);
};

} // namespace orvane
