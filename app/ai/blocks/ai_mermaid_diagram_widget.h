#pragma once

#include "app/core/subscription.h"

#include <QPointer>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace orvane {

class MermaidSvgPicture;
class MermaidZoomSurface;

struct AiMermaidDiagramSettings {
    int maxHeight = 520;
    bool openInEditor = true;
    bool interactiveZoom = false;
    bool fillParent = false;
};

// One Mermaid diagram. The shared diagram page draws it (only while the view
// lies in its scroll viewport) and the view shows the picture at the height
// the page measured; in zoom mode the picture sits in a pan-and-zoom surface.
// A source that cannot be drawn, or a platform without a web view, shows the
// source as text.
class AiMermaidDiagramWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinHeight = 120;
    static constexpr double kZoomMinHeight = 240;
    static constexpr qint64 kTapIntervalMs = 500;
    // A view made inside a scroll area builds its box only once it comes
    // this near the area's viewport; until then it is an empty box of the
    // height it will first have.
    static constexpr int kBuildMargin = 240;

    AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &settings = {},
                           QWidget *parent = nullptr);
    ~AiMermaidDiagramWidget() override;

    const QString &source() const { return m_source; }
    const AiMermaidDiagramSettings &settings() const { return m_settings; }
    // A new source: drawn state, height and zoom start over.
    void setSource(const QString &source);

    bool isDrawable() const { return m_drawable; }
    double diagramHeight() const { return m_height; }
    double zoom() const { return m_zoom; }
    bool hasError() const { return m_hasError; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &extractedSvg() const { return m_extractedSvg; }
    bool inViewport() const { return m_inViewport; }
    // The box waits for the view to come near its scroll viewport.
    bool isWaitingForView() const { return m_waitingForView; }
    // A drawing is asked for (the view's share of the page).
    bool isRequesting() const { return m_render.isActive(); }
    int renderGeneration() const { return m_renderGeneration; }
    QString headerTitle() const;

    // Zoom mode only: the zoom, limited to 0.25..4; with `resetPan` the pan
    // goes back to the centre.
    void setZoom(double zoom, bool resetPan = false);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void rebuild();
    void resetDrawnState();
    void watchScrollAncestor();
    void scheduleVisibilitySync();
    // Where the view stands in its scroll area's viewport; none while it or
    // the viewport is hidden. Outside a scroll area it counts as in view.
    struct ViewportPlace {
        bool inScrollArea = false;
        int top = 0;
        int viewportHeight = 0;
    };
    std::optional<ViewportPlace> viewportPlace() const;
    bool isFullyInsideNearestScrollViewport() const;
    bool isNearScrollViewport() const;
    // Builds the waiting box once the view is near; true when it is built.
    bool buildWhenNear();
    int unDrawnHeight() const;
    void syncWebviewViewportVisibility();
    void onAncestorScroll();
    void ensureControllerForViewport(bool inside);
    void initController();
    void releaseController();
    void onHeightMessage(const QString &message);
    void onErrorMessage(const QString &message);
    void onSvgMessage(const QString &message);
    void applyMeasuredHeight(double height);
    void enterUnavailable();
    void onTransformChanged();
    void openInEditorTab();

    QString m_source;
    AiMermaidDiagramSettings m_settings;
    QString m_sanitized;
    bool m_drawable = false;

    Subscription m_render;
    QTransform m_transform;
    double m_height = kMinHeight;
    double m_zoom = 1.0;
    std::optional<QString> m_extractedSvg;
    bool m_hasError = false;
    std::optional<QString> m_errorMessage;
    bool m_hovered = false;
    int m_renderGeneration = 0;
    std::optional<qint64> m_lastOpenTap;
    bool m_inViewport = false;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QMetaObject::Connection m_scrollConnection;
    bool m_syncPending = false;
    bool m_waitingForView = false;
    QWidget *m_placeholder = nullptr;

    QWidget *m_textFallback = nullptr;
    QWidget *m_box = nullptr;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_headerTitle = nullptr;
    QWidget *m_zoomControls = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_zoomChip = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QLabel *m_openHint = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_busy = nullptr;
    QWidget *m_plain = nullptr;
    MermaidSvgPicture *m_picture = nullptr;
    MermaidZoomSurface *m_zoomSurface = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    class AiCodeBlockBox *m_errorSource = nullptr;
};

} // namespace orvane
