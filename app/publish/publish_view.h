#pragma once

#include "app/publish/publish_page_tab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class PublishNavSidebarWidget;

// The Publish view ("/PublishView"): toolbar, the open project's header, the
// sidebar of pages and the selected page. Site and Domains wait for the
// first hosting load; Stores shows at once.
class PublishView : public QWidget {
    Q_OBJECT
public:
    explicit PublishView(QWidget *parent = nullptr);

    PublishPageTab shownTab() const { return m_shownTab; }
    QList<PublishPageTab> tabs() const;
    bool isFirstLoad() const { return m_firstLoad; }
    // The page placeholder is up instead of the page.
    bool showsPlaceholder() const;
    // The error line above the page, when shown.
    QLabel *errorLabel() const { return m_error; }
    OrvaneButton *openLiveSiteButton() const { return m_openLive; }
    PublishNavSidebarWidget *sidebar() const { return m_sidebar; }
    // The page under the sidebar's selection (null while the placeholder shows).
    QWidget *page() const { return m_page; }

    // Opens the view's project as its first frame does; tests call it.
    void open();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct BodyKey {
        std::optional<QString> projectId;
        QString typeId;
        PublishPageTab tab = PublishPageTab::site;
        bool placeholder = false;
        bool operator==(const BodyKey &) const = default;
    };

    void refresh();
    void rebuildHeader();
    void rebuildBody(const BodyKey &key);
    QWidget *buildPage(PublishPageTab tab);

    bool m_opened = false;
    bool m_firstLoad = true;
    bool m_wasLoading = false;
    PublishPageTab m_shownTab = PublishPageTab::site;
    std::optional<BodyKey> m_bodyKey;
    std::optional<QString> m_headerProjectId;

    OrvaneButton *m_openLive = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QWidget *m_noProject = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_projectName = nullptr;
    QWidget *m_row = nullptr;
    PublishNavSidebarWidget *m_sidebar = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_placeholder = nullptr;
    QPointer<QWidget> m_page;
};

} // namespace orvane
