#pragma once

#include "scrivet/view/scrivet_animation_controller.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace orvane {

// The editor's own context menu: a card of rows (label left, shortcut
// right) as wide as its widest row. It takes every press on it, so a click
// on the menu never reaches the text below.
class ScrivetContextMenu : public QWidget {
public:
    struct Row {
        QString label;
        QString shortcut;
        std::function<void()> action;
    };

    static constexpr qint64 kShapeAnimationMs = 200;

    explicit ScrivetContextMenu(QWidget *parent);
    ~ScrivetContextMenu() override;

    void setRows(std::vector<Row> rows, const SuggestionStyle &style, const QColor &background);
    QStringList rowLabels() const;
    // Runs the row's action as a press on it would.
    void activate(int row);
    // The surface's corner radius and elevation as painted now: a change of
    // the style's shape or elevation moves there over 200 ms.
    double paintedCornerRadius() const;
    double paintedElevation() const;
    // The card's fill as painted now: the background it was given, lifted
    // towards white by its elevation when that background is dark.
    QColor surfaceColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(double y) const;
    double rowHeight() const;
    QFont labelFont() const;
    QFont shortcutFont() const;

    std::vector<Row> m_rows;
    SuggestionStyle m_style;
    QColor m_background;
    int m_hovered = -1;
    bool m_shaped = false;
    double m_fromRadius = 0;
    double m_fromElevation = 0;
    ScrivetAnimationController m_shapeAnimation{kShapeAnimationMs, 1.0};
    int m_shapeListener = 0;
};

} // namespace orvane
