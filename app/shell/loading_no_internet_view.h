/*
 * Pairs a fixed set of child widgets with two flags that steer the coroutines; the getters only
 * read this state, and reconnect() is the public way to start a check.
 */
#pragma once

#include "app/shell/first_view_widgets.h"

#include <qcoro/qcorotask.h>

class QLabel;

namespace orvane {

class OrvaneButton;
class OrvaneShimmerText;

// "/NoInternetView": blocks the application while the connection is down and
// leaves by itself when it returns (or when "Reconnect" finds it back).
class LoadingNoInternetView : public FirstViewBackgroundWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("No Internet Connection");
    static inline const QString kBody =
        QStringLiteral("Orvane Vivodur requires an internet connection.\nReconnect to continue.");
    static inline const QString kStillOffline =
        QStringLiteral("Still no internet connection. Check your network and try again.");

    explicit LoadingNoInternetView(QWidget *parent = nullptr);

    bool isReconnecting() const { return _isReconnecting; }
    bool isLeaving() const { return _isLeaving; }
    OrvaneButton *reconnectButton() const { return m_button; }
    OrvaneShimmerText *reconnectShimmer() const { return m_shimmer; }

    // Does nothing while an earlier check is still running.
    void reconnect();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> _reconnect();
    QCoro::Task<void> _leaveWhenOnline();
    void render();

    // The child widgets belong to their Qt parents; these pointers serve for later restyling and
    // must not be deleted here.
    BrandLogoWidget *m_logo;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    OrvaneButton *m_button;
    OrvaneShimmerText *m_shimmer;
    // Empty widgets used as spacers, because their heights are recomputed from the height of the
    // view on each resize.
    QWidget *m_gapLogo;
    QWidget *m_gapIcon;
    QWidget *m_gapButton;
    bool _isReconnecting = false;
    // Never cleared once set, so one view leaves at most once.
    bool _isLeaving = false;
};

} // namespace orvane
