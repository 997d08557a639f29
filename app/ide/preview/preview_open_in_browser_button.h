#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

class ControllerDebug;
class IdeNativeCursorRegion;
class OrvaneToolbarLoneChip;

// "Open in browser" for the live hosted preview. Hidden, and so taking no
// room in its row, unless the preview runs with an address.
class PreviewOpenInBrowserButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int chipHeight = 34;
    static constexpr int leadingGap = 6;

    explicit PreviewOpenInBrowserButton(ControllerDebug *debug, QWidget *parent = nullptr);

    OrvaneToolbarLoneChip *chip() const { return m_chip; }
    IdeNativeCursorRegion *cursorRegion() const { return m_region; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void follow();

    QPointer<ControllerDebug> m_debug;
    OrvaneToolbarLoneChip *m_chip = nullptr;
    IdeNativeCursorRegion *m_region = nullptr;
};

} // namespace orvane
