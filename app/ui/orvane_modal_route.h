#pragma once

#include "app/ui/orvane_animation_controller.h"
#include "app/ui/orvane_curves.h"

#include <QColor>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>

class QGraphicsOpacityEffect;

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

struct ModalRouteOptions {
    bool barrierDismissible = true;
    bool closeOnEscape = true;
    QColor barrierColor = QColor::fromRgba(0x731A1A26);
    QString routeName; // for route observers; may be empty
    // Entrance and exit: the content fades in over this time on this curve
    // and out the same way back; the barrier's colour follows on `ease`.
    qint64 transitionMs = 150;
    OrvaneCurve contentCurve = &OrvaneCurves::easeOut;
};

// A modal layer over the whole top-level window: it dims everything behind
// it with the barrier colour, keeps input from reaching the window below,
// holds one content widget (centred, or placed by a placement function) and
// completes its result when it is popped. A barrier click closes it without
// a value when dismissible; Escape (no Ctrl, Shift, Alt or Meta) asks it to
// pop when closeOnEscape. Keys typed inside stay inside (a lone Shift or Ctrl
// the focused field ignores never pulls the focus away), and Tab cycles
// through the route's own controls.
//
// It fades in when first shown. Popping completes the result and hands the
// window's input back at once; the layer then fades out, letting input
// through, and removes itself when the fade ends.
class OrvaneModalRoute : public QWidget {
    Q_OBJECT
public:
    using Placement = std::function<QRect(const QSize &window, const QWidget *content)>;
    // The standard fade of dialogs and the one of anchored popups.
    static constexpr qint64 dialogTransitionMs = 150;
    static constexpr qint64 popupTransitionMs = 200;

    OrvaneModalRoute(QWidget *anyWidgetOfWindow, const ModalRouteOptions &options);
    ~OrvaneModalRoute() override;

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void setPlacement(Placement placement);
    const ModalRouteOptions &options() const { return m_options; }
    QString routeName() const { return m_options.routeName; }

    // Closes with `result` whatever the veto says (the close button's way).
    void pop(std::optional<QVariant> result = std::nullopt);
    // Closes unless the veto refuses (Escape's and the barrier's way);
    // answers whether it closed.
    bool maybePop(std::optional<QVariant> result = std::nullopt);
    void setPopVeto(std::function<bool()> allowsPop) { m_allowsPop = std::move(allowsPop); }
    bool isClosed() const { return m_closed; }

    // Where the entrance (towards 1) or exit (towards 0) stands.
    double transitionValue() const { return m_transition.value(); }
    bool isTransitioning() const { return m_transition.isAnimating(); }
    double contentOpacity() const;
    QColor currentBarrierColor() const;

    QFuture<std::optional<QVariant>> result() const { return m_promise->future(); }

    // The route that holds `widget`, if any.
    static OrvaneModalRoute *of(const QWidget *widget);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    bool isInsideRoute(const QObject *object) const;
    void onTransitionFrame();
    void onTransitionStatus(OrvaneAnimationController::Status status);

    ModalRouteOptions m_options;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    Placement m_placement;
    std::function<bool()> m_allowsPop;
    std::shared_ptr<QPromise<std::optional<QVariant>>> m_promise;
    bool m_closed = false;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_lastFocusInside;
    OrvaneAnimationController m_transition;
    bool m_entranceStarted = false;
    // Put on the content only while it fades, and only when the content has
    // no effect of its own.
    QPointer<QGraphicsOpacityEffect> m_fade;
};

// True for Escape pressed with no Control, Shift, Alt or Meta held.
bool isPlainEscape(const QKeyEvent *event);

} // namespace orvane
