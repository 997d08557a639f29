#pragma once

#include "scrivet/view/scrivet_style_records.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

class ScrivetScrollController;

// The suggestion list over the editor: fixed rows, the highlighted one
// filled, a thumb that is always shown once the rows outgrow the card. It
// never takes the focus; a click on a row hands its index to the editor.
class ScrivetSuggestionPopup : public QWidget {
public:
    static constexpr double kMaxExtent = 400;
    static constexpr double kMinWidth = 70;

    ScrivetSuggestionPopup(ScrivetScrollController *scroll, QWidget *parent);

    void setRows(QStringList labels, std::optional<int> highlighted, const SuggestionStyle &style,
                 const QColor &thumbColor);
    void setOnRowClicked(std::function<void(int)> onRowClicked) { m_onRowClicked = std::move(onRowClicked); }
    const QStringList &rowLabels() const { return m_labels; }
    std::optional<int> highlightedRow() const { return m_highlighted; }
    // The row under the pointer and the row held down, or -1.
    int hoveredRow() const { return m_hoveredRow; }
    int pressedRow() const { return m_pressedRow; }
    bool thumbDragging() const { return m_thumbDrag.has_value(); }
    // Where the thumb is painted; empty while every row fits.
    QRectF thumbRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncScrollExtent();
    int rowAt(double y) const;
    void setHoveredRow(int row);

    ScrivetScrollController *m_scroll;
    QStringList m_labels;
    std::optional<int> m_highlighted;
    SuggestionStyle m_style;
    QColor m_thumbColor;
    std::function<void(int)> m_onRowClicked;
    int m_scrollListener = 0;
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    // Pointer y and scroll offset when the thumb was grabbed.
    std::optional<std::pair<double, double>> m_thumbDrag;
};

} // namespace orvane
