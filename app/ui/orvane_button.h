#pragma once

#include "app/ui/button_style.h"
#include "app/ui/widget_state.h"

#include <QAbstractButton>
#include <QFont>
#include <QRectF>

namespace orvane {

// A push button drawn from a ButtonStyle: background, outline, overlay, label
// and icon take the colours the style gives for the current states, and the
// pointer takes the style's cursor. Checkable buttons count as selected while
// checked. Enter or Space presses a focused button, and it shows the
// keyboard-focus ring.
class OrvaneButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrvaneButton(const QString &text = QString(), const ButtonStyle &style = {}, QWidget *parent = nullptr);

    void setButtonStyle(const ButtonStyle &style);
    const ButtonStyle &buttonStyle() const { return m_style; }
    // An icon of the kit's icon font, drawn before the label (or alone).
    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }
    // A busy mark takes the icon's place (and its size) while `busy`.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    WidgetStates states() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    struct ContentLayout {
        QFont font;
        double textWidth = 0.0;
        QRectF iconSlot; // empty without an icon or busy mark
        double textLeft = 0.0;
    };
    void refreshState();
    QFont labelFont() const;
    double iconSlotSize() const;
    ContentLayout contentLayout() const;
    void placeBusyMark(const QRectF &slot);

    ButtonStyle m_style;
    QString m_iconName;
    bool m_hovered = false;
    bool m_busy = false;
    QWidget *m_busyMark = nullptr;
};

} // namespace orvane
