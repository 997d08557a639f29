#pragma once

#include "scrivet/view/scrivet_style_records.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncScrollExtent();

    ScrivetScrollController *m_scroll;
    QStringList m_labels;
    std::optional<int> m_highlighted;
    SuggestionStyle m_style;
    QColor m_thumbColor;
    std::function<void(int)> m_onRowClicked;
    int m_scrollListener = 0;
};

} // namespace orvane
