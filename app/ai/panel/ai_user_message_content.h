#pragma once

#include "app/ai/panel/ai_inline_user_prompt_bubble.h"
#include "app/ai/panel/ai_interrupted_turn_recovery.h"
#include "app/ai/panel/ai_user_message_content_inputs.h"
#include "app/remote/message_attachment_model.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class AiInterruptedTurnRecoveryInlineRow;
class AiMermaidDiagramWidget;

// The body of a prompt row in one of three layouts: an answer card for an
// answer to an agent question, a column of diagrams for a prompt that is
// nothing else, or the prompt bubble with its attachment chips. The last two
// carry the recovery row, shown on hover or for good after a failure.
class AiUserMessageContent : public QWidget {
    Q_OBJECT
public:
    enum class Layout { answerCard, diagramsOnly, prompt };

    struct Options {
        QString content;
        QList<MessageAttachmentModel> attachments;
        AiUserMessageContentInputs inputs;
        std::optional<AiInterruptedTurnRecovery> recovery;
        AiInlineUserPromptBubble::SubmitEdit onSubmitEdit;
    };

    explicit AiUserMessageContent(Options options, QWidget *parent = nullptr);

    Layout layoutKind() const { return m_layout; }
    // None in the diagram layout and for attachments without text.
    AiInlineUserPromptBubble *bubble() const { return m_bubble; }
    // Present while the rows are shown.
    AiInterruptedTurnRecoveryInlineRow *recoveryRow() const { return m_recoveryRow; }
    QList<AiMermaidDiagramWidget *> diagrams() const { return m_diagrams; }
    QLabel *answerQuestionLabel() const { return m_question; }
    QWidget *chips() const { return m_chips; }
    bool isHovered() const { return m_hovered; }

    // The text the bubble shows: attachment tokens taken out.
    static QString displayContent(const QString &content, const QList<MessageAttachmentModel> &attachments);
    static Layout layoutFor(const QString &content);
    // The question and the answer of an answer message.
    static std::pair<QString, QString> answerParts(const QString &content);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void buildAnswerCard();
    void buildDiagrams();
    void buildPrompt();
    QWidget *buildChips();
    void updateRows();
    QColor bubbleBorderColor() const;

    Options m_options;
    Layout m_layout = Layout::prompt;
    QVBoxLayout *m_column = nullptr;
    AiInlineUserPromptBubble *m_bubble = nullptr;
    AiInterruptedTurnRecoveryInlineRow *m_recoveryRow = nullptr;
    QList<AiMermaidDiagramWidget *> m_diagrams;
    QLabel *m_question = nullptr;
    QWidget *m_chips = nullptr;
    bool m_hovered = false;
};

} // namespace orvane
