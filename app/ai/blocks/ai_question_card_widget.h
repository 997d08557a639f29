#pragma once

#include "app/ai/model/ai_question_prompt.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class ControllerAiAssistant;
class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// One question of a reply: the options to pick (one, or several for a
// multi-select question), an answer of the user's own, and "Continue",
// which hands the choice to the assistant. Once an answer is stored the card
// shows that choice instead, drawn from the stored text alone, so a reload
// or another device shows the same.
class AiQuestionCardWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr const char *kCustomOptionId = "__custom__";

    AiQuestionCardWidget(ControllerAiAssistant &assistant, const QString &messageId, const AiQuestionPrompt &question,
                         QWidget *parent = nullptr);

    // What the card draws as chosen: option ids, or the custom entry with
    // its text.
    struct ResolvedSelection {
        QStringList optionIds;
        bool custom = false;
        QString customText;
    };

    QStringList selectedOptionIds() const { return m_selected; }
    bool isCustomMode() const { return m_customMode; }
    bool isSubmitting() const { return m_submitting; }

    // "Continue" or Enter. Ignored while one runs or when nothing may be sent.
    QCoro::Task<void> _submit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _toggleOption(const QString &optionId);
    void _toggleCustom();
    bool _canSubmit(const std::optional<QString> &stored) const;
    ResolvedSelection _displaySelection(const std::optional<QString> &stored) const;
    std::optional<QString> _storedAnswer() const;
    bool _isLatest() const;
    void _onAssistantChanged();
    void _refresh();
    void _clearTiles();
    void _rebuildTiles(const std::optional<QString> &stored, const ResolvedSelection &shown);

    QPointer<ControllerAiAssistant> m_assistant;
    QString m_messageId;
    AiQuestionPrompt m_question;
    QString m_recommendedId;
    // In the order the user picked them: the answer lists them so.
    QStringList m_selected;
    bool m_customMode = false;
    bool m_submitting = false;
    // What the card last drew of the controller, so that other changes of
    // the controller do not redraw it.
    struct Watched {
        std::optional<QString> answer;
        bool latest = false;
        bool busy = false;
        bool operator==(const Watched &) const = default;
    };
    Watched m_watched;
    bool m_answeredLook = false;

    QLabel *m_headerIcon = nullptr;
    QLabel *m_headerTitle = nullptr;
    QWidget *m_compactRow = nullptr;
    QLabel *m_compact = nullptr;
    QWidget *m_tiles = nullptr;
    QVBoxLayout *m_tilesLayout = nullptr;
    OrvaneTextController *m_customController = nullptr;
    OrvaneTextField *m_customField = nullptr;
    QWidget *m_footer = nullptr;
    OrvaneButton *m_continue = nullptr;
    QWidget *m_continuing = nullptr;
};

} // namespace orvane
