#pragma once

#include "app/core/clock.h"
#include "app/ui/orvane_animation_controller.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace orvane {

class OrvaneParagraph;

enum class SnackBarBehavior { Floating, Fixed };

// What a caller asks for. Only the key, content, margin and behaviour are
// kept; the time, colours, shape, width, padding, action and the rest are
// dropped so every snack bar looks and lasts the same.
struct SnackBarRequest {
    QString key;
    QString content;
    // Part of the content: at most this many lines, the last cut with an
    // ellipsis. None: the text wraps onto as many lines as it needs.
    std::optional<int> contentMaxLines;
    std::optional<QMargins> margin;
    std::optional<SnackBarBehavior> behavior;
    std::optional<qint64> durationMs;
    std::optional<QColor> backgroundColor;
    std::optional<QString> actionLabel;
    std::optional<double> width;
    bool persistent = false;
};

struct SnackBar {
    QString key;
    QString content;
    std::optional<int> contentMaxLines;
    std::optional<QMargins> margin;
    SnackBarBehavior behavior = SnackBarBehavior::Floating;
    qint64 durationMs = 5000;
    bool persistent = false;
};

// The application-wide snack-bar host, placed once around the application's
// content: snack bars queue and show one at a time at the bottom of it, each
// on screen for exactly 5 s, in the theme's look.
//
// A bar comes in and goes out in 250 ms each, both inside its 5 s. A floating
// bar is revealed upwards from its bottom edge and fades in during the
// middle fifth of its entrance; it leaves by fading during the middle fifth
// of its exit. A fixed bar rises from the bottom edge and sinks back.
class OrvaneScaffoldMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 displayMs = 5000;
    static constexpr qint64 transitionMs = 250;

    explicit OrvaneScaffoldMessenger(QWidget *child, QWidget *parent = nullptr);
    ~OrvaneScaffoldMessenger() override;

    // The messenger around `widget` (its nearest ancestor), else the one of
    // its window, else the most recently created one.
    static OrvaneScaffoldMessenger *of(const QWidget *widget);

    void showSnackBar(const SnackBarRequest &request);
    static SnackBar normalize(const SnackBarRequest &request);
    // Sends the snack bar on screen out now, whatever is left of its time;
    // the next queued one comes in once it is gone. Nothing when none shows
    // or it is already leaving.
    void hideCurrentSnackBar();

    // The snack bar on screen, from the start of its entrance to the end of
    // its exit.
    std::optional<SnackBar> current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    bool isSnackBarLeaving() const { return m_current && m_leaving; }
    QWidget *snackBarWidget() const { return m_bar; }
    OrvaneParagraph *snackBarText() const;
    // The transition of the bar on screen (0 out of sight, 1 fully in), its
    // opacity, and the box of this widget in which it can be seen.
    double snackBarTransition() const { return m_transition.value(); }
    double snackBarOpacity() const;
    QRect snackBarVisibleRect() const;

Q_SIGNALS:
    void snackBarShown(const QString &key);
    void snackBarHidden(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showNext();
    void placeBar();
    void finishCurrent();
    double revealedFraction() const;

    QWidget *m_child;
    // m_clip shows the part of the bar that is in sight; the bar sits in it.
    QWidget *m_clip = nullptr;
    QWidget *m_bar = nullptr;
    QPointer<QGraphicsOpacityEffect> m_fade;
    std::optional<SnackBar> m_current;
    bool m_leaving = false;
    QList<SnackBar> m_queue;
    TimerHandle m_timer;
    OrvaneAnimationController m_transition;
};

} // namespace orvane
