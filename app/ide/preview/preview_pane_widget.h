#pragma once

#include "app/ide/preview/preview_run_toolbar_sources.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace orvane {

class EmbeddedWebViewController;
class IdeDragStableBox;
class PreviewOpenInBrowserButton;
class PreviewRunClusterWidget;
class PreviewRunToolbarWidget;
class PreviewTargetPlatformButtons;

// The design surface's least preview: the run controls and "Open in browser"
// over the hosted preview, shown in a locked web view that follows the
// preview address and reloads after every completed build.
class PreviewPaneWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPaneWidget(PreviewRunToolbarSources sources, QWidget *parent = nullptr);
    ~PreviewPaneWidget() override;

    PreviewRunClusterWidget *cluster() const { return m_cluster; }
    PreviewRunToolbarWidget *toolbar() const;
    PreviewTargetPlatformButtons *targets() const;
    PreviewOpenInBrowserButton *openInBrowser() const { return m_open; }
    // The text shown in place of the page; empty while the page shows.
    QString placeholderText() const;
    EmbeddedWebViewController *page() const { return m_page.get(); }

private:
    void refresh();
    void showPlaceholder(const QString &text);

    PreviewRunToolbarSources m_sources;
    PreviewRunClusterWidget *m_cluster = nullptr;
    PreviewOpenInBrowserButton *m_open = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_placeholder = nullptr;
    IdeDragStableBox *m_box = nullptr;
    std::unique_ptr<EmbeddedWebViewController> m_page;
    QUrl m_loaded;
    int m_loadedBuild = -1;
};

} // namespace orvane
