#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvane {

class AiContextUsageBarChip;
class ControllerAiAssistant;
class OrvaneModalRoute;

// The context usage row under the chat header: the usage chip, the codebase
// index chip and, when older messages no longer fit, how many. It follows
// only the assistant's usage-chip notifications.
class AiUsageChipHeaderSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelPopupWidth = 300;
    static constexpr int panelPopupMaxHeight = 480;

    explicit AiUsageChipHeaderSection(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiUsageChipHeaderSection() override;

    // What the bar and the panel leave out for the signed-in user's role.
    static QSet<QString> hiddenContextSegmentIds(const ControllerAiAssistant &assistant);
    // "42% · ~12.3K / 200K".
    static QString chipLabel(qint64 percentFull, qint64 sentTokens, qint64 budgetTokens);

    AiContextUsageBarChip *chip() const { return m_chip; }
    // None while every message fits.
    QLabel *droppedLabel() const { return m_dropped; }
    OrvaneModalRoute *panelRoute() const { return m_panelRoute; }
    int builds() const { return m_builds; }

private:
    void rebuild();
    void _openContextUsagePanel();

    ControllerAiAssistant *m_assistant;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    AiContextUsageBarChip *m_chip = nullptr;
    QLabel *m_dropped = nullptr;
    QPointer<OrvaneModalRoute> m_panelRoute;
    int m_builds = 0;
};

} // namespace orvane
