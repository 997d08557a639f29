#pragma once

#include "app/core/clock.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

enum class SnackBarBehavior { Floating, Fixed };

// What a caller asks for. Only the key, content, margin and behaviour are
// kept; the time, colours, shape, width, padding, action and the rest are
// dropped so every snack bar looks and lasts the same.
struct SnackBarRequest {
    QString key;
    QString content;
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
    std::optional<QMargins> margin;
    SnackBarBehavior behavior = SnackBarBehavior::Floating;
    qint64 durationMs = 5000;
    bool persistent = false;
};

// The application-wide snack-bar host, placed once around the application's
// content: snack bars queue and show one at a time at the bottom of it, each
// for exactly 5 s, in the theme's look.
class OrvaneScaffoldMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 displayMs = 5000;

    explicit OrvaneScaffoldMessenger(QWidget *child, QWidget *parent = nullptr);

    // The messenger around `widget` (its nearest ancestor), else the one of
    // its window, else the most recently created one.
    static OrvaneScaffoldMessenger *of(const QWidget *widget);

    void showSnackBar(const SnackBarRequest &request);
    static SnackBar normalize(const SnackBarRequest &request);

    std::optional<SnackBar> current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    QWidget *snackBarWidget() const { return m_bar; }

Q_SIGNALS:
    void snackBarShown(const QString &key);
    void snackBarHidden(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showNext();
    void placeBar();

    QWidget *m_child;
    QWidget *m_bar = nullptr;
    std::optional<SnackBar> m_current;
    QList<SnackBar> m_queue;
    TimerHandle m_timer;
};

} // namespace orvane
