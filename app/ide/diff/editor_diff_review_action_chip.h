#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace orvane {

// A compact text chip of the review bar: semibold small label, 10 by 4
// pixels around it. Without an action it is disabled and shows its ground
// at 40% and its text at 50%.
class EditorDiffReviewActionChip : public QAbstractButton {
    Q_OBJECT
public:
    EditorDiffReviewActionChip(const QString &label, QColor textColour, QColor background,
                               QWidget *parent = nullptr);

    // None disables the chip.
    void setAction(std::function<void()> action);
    void setColours(QColor textColour, QColor background);
    QColor shownTextColour() const;
    QColor shownBackground() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter presses the chip as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_text;
    QColor m_background;
    std::function<void()> m_action;
};

} // namespace orvane
