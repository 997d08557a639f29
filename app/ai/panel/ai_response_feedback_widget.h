#pragma once

#include "app/remote/ai_response_feedback_helper.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <tuple>

class QLabel;
class QVBoxLayout;

namespace orvane {

class ControllerAiAssistant;
class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// "How was this response?" under the latest finished reply: a rating, an
// optional comment and a send, then thanks. Whether it may be offered and
// the sending are the assistant's; the row keeps only what the user chose.
class AiResponseFeedbackWidget : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, card, thanks };

    AiResponseFeedbackWidget(ControllerAiAssistant &assistant, const QString &messageId, QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    std::optional<AiResponseFeedbackRating> rating() const { return m_rating; }
    bool isSubmitting() const { return m_submitting; }
    bool isCommentOpen() const { return m_commentOpen; }
    OrvaneButton *helpfulButton() const { return m_helpful; }
    OrvaneButton *notHelpfulButton() const { return m_notHelpful; }
    OrvaneButton *sendButton() const { return m_send; }
    OrvaneTextField *commentField() const { return m_commentField; }
    QLabel *thanksLabel() const { return m_thanks; }
    int builds() const { return m_builds; }

private:
    bool canEdit() const;
    void onAssistantChanged();
    void rebuild();
    void buildCard();
    void buildThanks();
    void _selectRating(AiResponseFeedbackRating rating);
    QCoro::Task<void> _submit();
    void styleRatingButtons();

    ControllerAiAssistant *m_assistant;
    QString m_messageId;
    std::optional<AiResponseFeedbackRating> m_rating;
    OrvaneTextController *m_comment;
    bool m_commentOpen = false;
    bool m_submitting = false;
    bool m_submitted = false;
    Shown m_shown = Shown::nothing;
    // canEdit, shouldShow, submitted, submitting, rating, comment open as last drawn.
    std::optional<std::tuple<bool, bool, bool, bool, int, bool>> m_seen;
    int m_builds = 0;

    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    OrvaneButton *m_helpful = nullptr;
    OrvaneButton *m_notHelpful = nullptr;
    OrvaneButton *m_send = nullptr;
    OrvaneTextField *m_commentField = nullptr;
    QLabel *m_thanks = nullptr;
};

} // namespace orvane
