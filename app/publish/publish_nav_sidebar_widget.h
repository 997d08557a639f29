#pragma once

#include "app/publish/publish_page_tab.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvane {

class OrvaneButton;

// The Publish view's column of pages: one entry per tab, the selected one
// highlighted and bold. Entries take the keyboard like buttons.
class PublishNavSidebarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 200;

    PublishNavSidebarWidget(const QList<PublishPageTab> &tabs, PublishPageTab selected,
                            std::function<void(PublishPageTab)> onSelect, QWidget *parent = nullptr);
    // Highlights `selected` among the same tabs.
    void setSelected(PublishPageTab selected);
    const QList<PublishPageTab> &tabs() const { return m_tabs; }
    PublishPageTab selected() const { return m_selected; }
    OrvaneButton *entry(PublishPageTab tab) const;

private:
    QList<PublishPageTab> m_tabs;
    QList<OrvaneButton *> m_entries;
    PublishPageTab m_selected;
};

} // namespace orvane
