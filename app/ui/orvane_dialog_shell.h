#pragma once

#include "app/ui/orvane_colors.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace orvane {

class DialogCloseButton;
class OrvaneScrollController;
class OrvaneScrollEdgeFade;

struct OrvaneDialogShellOptions {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> icon; // icon font name; none: the title starts at the left edge
    QColor iconColor = QColor::fromRgba(OrvaneColors::accent);
    double maxWidth = 400;
    std::optional<double> maxHeight;
    bool showCloseButton = true;
    bool closeButtonEnabled = true;
    bool closeOnEscape = true;
    std::optional<QVariant> closeResult;
    std::function<void()> onClose; // run by the close button instead of closing
    QMarginsF contentPadding = QMarginsF(20, 16, 20, 20);
    bool scrollable = false;
    QWidget *content = nullptr;
    std::optional<QList<QWidget *>> actions;
    // One of the actions that takes the keyboard when the dialog first comes
    // up, so Return answers with it; none: the route holds the keyboard.
    QWidget *keyboardAction = nullptr;
};

// The one frame of every dialog: header (icon tile, title and subtitle, close
// button), divider, content (scrolling with edge fades when asked) and an
// action bar aligned to the right. Its height is bounded by the window.
class OrvaneDialogShell : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneDialogShell(const OrvaneDialogShellOptions &options, QWidget *parent = nullptr);

    const OrvaneDialogShellOptions &options() const { return m_options; }
    DialogCloseButton *closeButton() const { return m_closeButton; }
    QWidget *actionBar() const { return m_actionBar; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    OrvaneScrollEdgeFade *edgeFade() const { return m_fade; }
    QLabel *titleLabel() const { return m_title; }
    // None when the shell was built without a subtitle.
    QLabel *subtitleLabel() const { return m_subtitle; }

    // Upper bound of the dialog's height in a window of `windowHeight`.
    static double heightBound(std::optional<double> maxHeight, bool scrollable, double windowHeight,
                              double viewInsets = 0.0);
    double currentHeightBound() const;

    QSize sizeHint() const override;

protected:
    // Window-scaled sizes of a subclass's own content; run whenever the
    // shell applies its own (when shown and when the window resizes).
    virtual void applyContentSizes() {}

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onClosePressed();
    void applyWindowSizes();

    OrvaneDialogShellOptions m_options;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    DialogCloseButton *m_closeButton = nullptr;
    QWidget *m_actionBar = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    OrvaneScrollEdgeFade *m_fade = nullptr;
    OrvaneScrollController *m_scrollController = nullptr;
    QPointer<QWidget> m_watchedWindow;
    bool m_keyboardGiven = false;
};

} // namespace orvane
