#pragma once

#include "app/project/files/project_explorer_context_menu_item.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The explorer's right-click menu: label rows with their shortcut text at
// the right end, dimmed disabled rows that ignore clicks, warning-coloured
// destructive rows and divider lines.
class ProjectExplorerContextMenuWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 280;

    ProjectExplorerContextMenuWidget(const QList<ProjectExplorerContextMenuItem> &items,
                                     std::function<void(const QString &id)> onChosen, QWidget *parent = nullptr);

    // Opens the menu at the pointer over the window of `context` and answers
    // the chosen entry's id; none when closed with Escape. A click outside
    // leaves it open.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, QPoint globalPosition,
                                                    QList<ProjectExplorerContextMenuItem> items);
    // The menu's box for a pointer at `position` (window coordinates): kept
    // 8 px from the right edge; opened upwards when it would pass the bottom,
    // and never above the top margin.
    static QRect placement(QPoint position, QSize window, QSize menu);

    // The row widget of each item, in order (dividers included).
    const QList<QWidget *> &rows() const { return m_rows; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<QWidget *> m_rows;
};

} // namespace orvane
