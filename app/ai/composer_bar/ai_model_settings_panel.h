#pragma once

#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_effort.h"
#include "app/core/clock.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class ControllerAiAssistant;

// The switches the selected model offers: fast mode, thinking, the context
// window tier and the reasoning effort. A view over the values handed in;
// every change leaves through a handler, and a section whose handler is
// missing is not shown.
class AiModelSettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    static constexpr int panelMaxHeight = 480;
    static constexpr qint64 effortTransitionMs = 180;

    struct Values {
        QString modelLabel;
        QString costBadge;
        AiModelSettingsCapabilities capabilities;
        qint64 contextTokenBudget = 0;
        std::optional<QString> selectedTierId;
        bool thinking = false;
        AiModelEffort effort = AiModelEffort::medium;
        bool fast = false;
    };
    struct Handlers {
        std::function<void(const QString &tierId)> onContextTier;
        std::function<void(bool on)> onFast;
        std::function<void(bool on)> onThinking;
        std::function<void(AiModelEffort effort)> onEffort;
        std::function<void()> onClose;
    };

    AiModelSettingsPanel(Values values, Handlers handlers, QWidget *parent = nullptr);
    ~AiModelSettingsPanel() override;

    // Redraws with new values; the effort section slides open or shut when
    // its condition changes.
    void setValues(Values values, Handlers handlers);

    // The values and handlers the assistant's state gives, as the popup
    // shows them; each handler reads the assistant when it runs.
    static Values valuesFrom(ControllerAiAssistant &assistant);
    static Handlers handlersFor(ControllerAiAssistant &assistant, std::function<void()> onClose);

    static bool _showEffort(const Values &values, const Handlers &handlers);
    // The tier the context picker marks: the first whose id is the selected
    // one or whose tokens equal the budget; else the first; none without tiers.
    static std::optional<QString> markedTierId(const QList<AiContextBudgetTier> &tiers,
                                               const std::optional<QString> &selectedTierId, qint64 budget);
    static QString effortChipLabel(AiModelEffort effort);
    static QString effortLongLabel(AiModelEffort effort);
    static QString effortSubtitle(AiModelEffort effort);

    // Titles of the sections shown, in order; the effort section counts
    // while it is open or opening.
    QStringList sectionTitles() const;
    // The effort section's height as drawn now (0 when shut).
    int effortSectionHeight() const;
    QString infoBannerText() const;

private:
    void rebuild();
    void animateEffort(bool open);
    // The open section's height, from its card's own size: a card made in
    // this redraw is not laid out yet.
    int effortFullHeight() const;

    Values m_values;
    Handlers m_handlers;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;
    QWidget *m_effortHolder = nullptr;
    QVBoxLayout *m_effortLayout = nullptr;
    QWidget *m_effortCard = nullptr;
    QStringList m_titles;
    QLabel *m_banner = nullptr;
    bool m_effortOpen = false;
    bool m_built = false;
    TimerHandle m_effortAnimation;
};

} // namespace orvane
