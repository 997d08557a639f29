#pragma once

#include "app/ui/orvane_modal_route.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class AiComposerPill;
class AiSkillSettingsPanel;
class ControllerAiAssistant;
class OrvaneModalRoute;

// The toolbar's guidance chip: a short form of the assistant's skill label,
// and a tap that opens the skill settings popup, whose changes go to the
// assistant.
class AiComposerSkillSelectorWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int popupWidth = 320;
    static constexpr int popupMaxHeight = 520;

    explicit AiComposerSkillSelectorWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);

    // The part of the label worth a chip of its own: what follows the last
    // " · ", or the custom count ("3 custom", "Custom only"); none otherwise.
    static std::optional<QString> _chipCustomName(const QString &label);
    static QString chipText(const QString &label, bool enabled);

    AiComposerPill *pill() const { return m_pill; }
    // The open popup's panel, none while closed.
    AiSkillSettingsPanel *panel() const;
    bool isPopupOpen() const { return m_popup && m_popupRoute && !m_popupRoute->isClosed(); }

    void refresh();
    void _openSkillInfo();

    // Waits for an import or removal and shows its failure sentence in a
    // snack bar, only if the popup is still open when it ends.
    static QCoro::Task<void> _reportSkillOperation(QPointer<AiComposerSkillSelectorWidget> selector,
                                                   QCoro::Task<std::optional<QString>> operation);

private:
    ControllerAiAssistant &m_assistant;
    AiComposerPill *m_pill = nullptr;
    QPointer<QWidget> m_popup;
    QPointer<OrvaneModalRoute> m_popupRoute;
};

} // namespace orvane
