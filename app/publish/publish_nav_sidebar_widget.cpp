/*
 * Builds a fixed-width column of buttons, one per given tab, and restyles them when the selection
 * moves. A click does no more than report its tab through onSelect; the highlight follows when
 * setSelected is called. The tab list and the button list share their indexes, and both
 * setSelected and entry rely on that.
 */
#include "app/publish/publish_nav_sidebar_widget.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"

#include <QVBoxLayout>

namespace orvane {

namespace {

// The colour callbacks capture `selected` by value, so a style stays fixed to the state it was
// made for and a change of selection needs a new style.
ButtonStyle sidebarEntryStyle(bool selected)
{
    ButtonStyle style;
    style.padding = QMarginsF(12, 10, 12, 10);
    style.shape = RoundedShape{10.0};
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    style.iconSize = 18;
    TextStyleSpec text;
    text.size = 13;
    text.weight = selected ? 700 : 500;
    style.textStyle = text;
    style.backgroundColor = [selected](WidgetStates states) {
        // Tested before hover and focus, so the selected entry keeps its fill under the pointer.
        if (selected)
            return QColor::fromRgba(OrvaneColors::hoverSurface);
        if (states.testFlag(WidgetState::Hovered) || states.testFlag(WidgetState::Focused))
            return QColor::fromRgba(OrvaneColors::raisedSurface);
        return QColor(Qt::transparent);
    };
    style.foregroundColor = [selected](WidgetStates) {
        return QColor::fromRgba(selected ? OrvaneColors::text : OrvaneColors::mutedText);
    };
    style.iconColor = [selected](WidgetStates) {
        return QColor::fromRgba(selected ? OrvaneColors::accent : OrvaneColors::mutedText);
    };
    style.mouseCursor = [](WidgetStates) { return Qt::PointingHandCursor; };
    return style;
}

} // namespace

PublishNavSidebarWidget::PublishNavSidebarWidget(const QList<PublishPageTab> &tabs, PublishPageTab selected,
                                                 std::function<void(PublishPageTab)> onSelect, QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_selected(selected)
{
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const PublishPageTab tab : tabs) {
        auto *entry = new OrvaneButton(PublishPageTabs::label(tab), sidebarEntryStyle(tab == selected), this);
        entry->setIconName(PublishPageTabs::icon(tab));
        entry->setFocusPolicy(Qt::StrongFocus);
        // onSelect is called without a check, so the caller must pass a function that is not
        // empty.
        connect(entry, &OrvaneButton::clicked, this, [onSelect, tab] { onSelect(tab); });
        column->addWidget(entry);
        m_entries << entry;
    }
    column->addStretch(1);
}

void PublishNavSidebarWidget::setSelected(PublishPageTab selected)
{
    m_selected = selected;
    // Restyles the whole column, which clears the old highlight without having to remember where
    // it was. A tab outside the list leaves no entry highlighted.
    for (int i = 0; i < m_tabs.size(); ++i)
        m_entries[i]->setButtonStyle(sidebarEntryStyle(m_tabs[i] == selected));
}

OrvaneButton *PublishNavSidebarWidget::entry(PublishPageTab tab) const
{
    // indexOf gives -1 for a tab this sidebar was not built with, and the caller then gets a null
    // pointer.
    const int index = int(m_tabs.indexOf(tab));
    return index < 0 ? nullptr : m_entries[index];
}

} // namespace orvane
