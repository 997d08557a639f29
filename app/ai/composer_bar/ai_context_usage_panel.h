#pragma once

#include "app/ai/model/ai_context_usage_report.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class AiContextSegmentedBar;

// What the "Context Usage" popup shows.
struct AiContextUsagePanelInputs {
    AiContextUsageReport report;
    // Messages the user left out of the selected chat's context.
    qint64 excludedMessageCount = 0;
    QSet<QString> hiddenSegmentIds;
    std::function<void()> onClose;
    // Closes the popup and brings every excluded message back.
    std::function<void()> onIncludeAll;
};

// How full the selected chat's context window is and what fills it: percent
// and tokens, the segmented bar, one row per segment, the last run's billed
// usage and the notes that explain the numbers.
class AiContextUsagePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int panelMaxHeight = 460;

    explicit AiContextUsagePanel(AiContextUsagePanelInputs inputs, QWidget *parent = nullptr);

    // "42% full".
    static QString percentText(const AiContextUsageReport &report);
    // "~123K / 200K tokens".
    static QString tokensText(const AiContextUsageReport &report);
    // The segments listed as rows, in the panel's order.
    static QList<AiContextSegment> rowSegments(const AiContextUsageReport &report, const QSet<QString> &hidden);
    // The notes under the rows, top to bottom.
    static QStringList notes(const AiContextUsageReport &report);

    AiContextSegmentedBar *bar() const { return m_bar; }
    QLabel *percentLabel() const { return m_percent; }
    QLabel *tokensLabel() const { return m_tokens; }
    // None when no message is excluded.
    QWidget *includeAllButton() const { return m_includeAll; }
    QWidget *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();

    AiContextUsagePanelInputs m_inputs;
    AiContextSegmentedBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_tokens = nullptr;
    QWidget *m_includeAll = nullptr;
    QWidget *m_close = nullptr;
};

} // namespace orvane
