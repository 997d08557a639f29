#pragma once

#include "app/ide/find/find_in_files_match_model.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneRoundedStaticSelection;

// One hit in a file's card: its line number and the line. Entering the row
// asks for it to be selected; leaving it only drops the hover tint.
class FindMatchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;
    static constexpr int numberColumnWidth = 28;

    FindMatchRow(int flatIndex, const FindInFilesMatchModel &match, bool selected, const QColor &selectionColor,
                 QWidget *parent = nullptr);

    int flatIndex() const { return m_flatIndex; }
    const FindInFilesMatchModel &match() const { return m_match; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    void setSelected(bool selected);
    QLabel *lineNumberLabel() const { return m_number; }
    OrvaneRoundedStaticSelection *lineTextView() const { return m_text; }

Q_SIGNALS:
    void hoverSelected(int flatIndex);
    void openRequested(int flatIndex);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_flatIndex;
    FindInFilesMatchModel m_match;
    bool m_selected;
    bool m_hovered = false;
    QColor m_selectionColor;
    QLabel *m_number = nullptr;
    OrvaneRoundedStaticSelection *m_text = nullptr;
};

} // namespace orvane
