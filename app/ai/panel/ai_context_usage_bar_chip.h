#pragma once

#include "app/ai/model/ai_context_usage_report.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class AiContextSegmentedBar;

// How full the chat's context window is: a bar and "42% · ~12.3K / 200K".
// With a usage report the bar is segmented by what fills the window; the
// whole chip is one click target.
class AiContextUsageBarChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int warningPercent = 85;
    static constexpr QRgb warningColor = 0xFFF7951F;

    struct Inputs {
        std::optional<AiContextUsageReport> report;
        qint64 percentFull = 0;
        QString label;
        std::function<void()> onTap;
        QSet<QString> hiddenSegmentIds;
    };

    explicit AiContextUsageBarChip(Inputs inputs, QWidget *parent = nullptr);

    bool isWarning() const;
    QColor color() const;
    QLabel *label() const { return m_label; }
    // None without a report (the plain bar is painted instead).
    AiContextSegmentedBar *segmentedBar() const { return m_segmented; }
    // The plain bar's filled share, clamped to 0..1.
    double plainFill() const;
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF plainBarRect() const;
    void tap();

    Inputs m_inputs;
    QLabel *m_label;
    QWidget *m_barArea;
    AiContextSegmentedBar *m_segmented = nullptr;
    bool m_hovered = false;
};

} // namespace orvane
