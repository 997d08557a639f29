#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/core/subscription.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

class AiComposerModelSelectorWidget;
class AiComposerSkillSelectorWidget;
class AiIdePort;
class ControllerAiAssistant;

// The row above the prompt: the agent-mode pill with its menu, the skill
// chip and the model button. It keeps no state: it draws the assistant's
// selection and every change goes through the assistant. It also rescans the
// project's custom skills when the project root or the files on disk change.
class AiComposerToolbarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int modeMenuWidth = 260;
    static constexpr int modeMenuMaxHeight = 400;

    struct ModeLook {
        QString label;
        QString description;
        QString icon;
        QColor accent;
    };
    static ModeLook modeLook(AiAgentMode mode);
    // The modes the menu lists as rows, in their order; Auto has its toggle.
    static QList<AiAgentMode> menuModes();

    explicit AiComposerToolbarWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiComposerToolbarWidget() override;

    QWidget *modePill() const { return m_modePill; }
    QString modePillLabel() const;
    AiComposerSkillSelectorWidget *skillChip() const { return m_skill; }
    AiComposerModelSelectorWidget *modelSelector() const { return m_model; }
    // How often the custom skills were rescanned.
    int skillRescans() const { return m_rescans; }

    // Opens the mode menu at the pill; completes when it closed.
    void openModeMenu();
    // The open menu's content, none when closed.
    QWidget *modeMenu() const { return m_menu; }

private:
    void refresh();
    void onSessionChanged();

    ControllerAiAssistant &m_assistant;
    AiIdePort *m_ide = nullptr;
    QWidget *m_modePill = nullptr;
    QLabel *m_modeBadge = nullptr;
    QLabel *m_modeLabel = nullptr;
    AiComposerSkillSelectorWidget *m_skill = nullptr;
    AiComposerModelSelectorWidget *m_model = nullptr;
    QPointer<QWidget> m_menu;
    Subscription m_sessionWatch;
    std::optional<QString> m_lastRoot;
    qint64 m_lastRevision = 0;
    int m_rescans = 0;
};

} // namespace orvane
