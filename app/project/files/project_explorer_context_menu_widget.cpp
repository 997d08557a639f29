#include "app/project/files/project_explorer_context_menu_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_popup_panel.h"

#include <QFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace orvane {

namespace {

class ExplorerMenuRow : public QWidget {
public:
    ExplorerMenuRow(ProjectExplorerContextMenuItem item, std::function<void(const QString &)> onChosen,
                    QWidget *parent)
        : QWidget(parent), m_item(std::move(item)), m_onChosen(std::move(onChosen))
    {
        setFixedHeight(m_item.isDivider ? 9 : 32);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        if (!m_item.isDivider)
            setCursor(m_item.enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        setAccessibleName(m_item.label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_item.isDivider) {
            p.fillRect(QRectF(8, height() / 2.0, width() - 16, 1), rgba(OrvaneColors::hairline));
            return;
        }
        const bool live = m_item.enabled;
        if (live && m_hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(OrvaneColors::hoverSurface));
            p.drawRoundedRect(QRectF(4, 1, width() - 8, height() - 2), 6, 6);
        }
        QColor color = rgba(OrvaneColors::text);
        if (!live) {
            color = rgba(OrvaneColors::faintText);
            color.setAlphaF(color.alphaF() * 0.45);
        } else if (m_item.destructive) {
            color = rgba(OrvaneColors::accent);
        }
        const QRect textBox = rect().adjusted(12, 0, -12, 0);
        int labelRight = textBox.right();
        const QString shortcut = m_item.shortcutLabel.value_or(QString());
        if (!shortcut.isEmpty()) {
            QFont small = this->font();
            small.setPixelSize(std::max(9, int(CustomTextSize::size10(this))));
            p.setFont(small);
            QColor dim = rgba(OrvaneColors::faintText);
            dim.setAlphaF(dim.alphaF() * (live ? 0.85 : 0.35));
            p.setPen(dim);
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignRight, shortcut);
            labelRight -= QFontMetrics(small).horizontalAdvance(shortcut) + 16;
        }
        QFont font = this->font();
        font.setPixelSize(std::max(10, int(CustomTextSize::size12(this))));
        p.setFont(font);
        p.setPen(color);
        // Labels may carry file names: plain text, one line, elided.
        const QRect labelBox(textBox.left(), 0, std::max(0, labelRight - textBox.left()), height());
        p.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(m_item.label, Qt::ElideRight, labelBox.width()));
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        update();
    }
    // A press inside the menu is the menu's, never a click on the layer
    // behind it (which would dismiss the menu), also on disabled rows.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || m_item.isDivider || !m_item.enabled ||
            !rect().contains(event->position().toPoint()))
            return;
        if (m_onChosen)
            m_onChosen(m_item.id);
    }

private:
    ProjectExplorerContextMenuItem m_item;
    std::function<void(const QString &)> m_onChosen;
    bool m_hovered = false;
};

} // namespace

ProjectExplorerContextMenuWidget::ProjectExplorerContextMenuWidget(const QList<ProjectExplorerContextMenuItem> &items,
                                                                   std::function<void(const QString &id)> onChosen,
                                                                   QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (const ProjectExplorerContextMenuItem &item : items) {
        auto *row = new ExplorerMenuRow(item, onChosen, this);
        layout->addWidget(row);
        m_rows.append(row);
    }
    setFixedWidth(menuWidth);
}

void ProjectExplorerContextMenuWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

QRect ProjectExplorerContextMenuWidget::placement(QPoint position, QSize window, QSize menu)
{
    const int width = menuWidth;
    const int height = menu.height();
    int x = position.x();
    int y = position.y();
    if (x + width > window.width() - 8)
        x = window.width() - width - 8;
    // Near the bottom the menu opens upwards, ending at the pointer; with no
    // room above either it starts at the top margin and may run past the bottom.
    if (y + height > window.height() - 8)
        y -= height;
    if (y < 8)
        y = 8;
    return QRect(x, y, width, height);
}

QCoro::Task<std::optional<QString>> ProjectExplorerContextMenuWidget::show(QWidget *context, QPoint globalPosition,
                                                                           QList<ProjectExplorerContextMenuItem> items)
{
    if (!context)
        co_return std::nullopt;
    QWidget *window = context->window();
    const QPoint local = window->mapFromGlobal(globalPosition);
    ModalRouteOptions options;
    options.barrierColor = Qt::transparent;
    // Only a choice or Escape closes it: a stray click beside it keeps it.
    options.barrierDismissible = false;
    options.transitionMs = OrvaneModalRoute::popupTransitionMs;
    options.routeName = QStringLiteral("ProjectExplorerContextMenu");
    auto *route = new OrvaneModalRoute(context, options);
    QFuture<std::optional<QVariant>> result = route->result();
    QPointer<OrvaneModalRoute> guard(route);
    auto *menu = new ProjectExplorerContextMenuWidget(items, [guard](const QString &id) {
        if (guard)
            guard->pop(QVariant(id));
    });
    // No backdrop blur in Qt Widgets: the 96 % fill of the dark panel colour
    // stands alone.
    route->setContent(new OrvanePopupPanel(menu, double(menuWidth), 8.0, 8.0, QColor::fromRgba(0xF5242736)));
    // Placed by the menu's own height (its rows and 4 px above and below),
    // so that opening upwards ends exactly at the pointer; the panel's
    // border lies around the rows, above and below that box.
    const QPointer<ProjectExplorerContextMenuWidget> placed(menu);
    route->setPlacement([local, placed](const QSize &size, const QWidget *content) {
        const QSize panel = content->sizeHint();
        const QSize rows = placed ? placed->sizeHint() : panel;
        const QRect box = placement(local, size, rows);
        return QRect(QPoint(box.x(), box.y() - (panel.height() - rows.height()) / 2), panel);
    });
    route->show();
    const std::optional<QVariant> chosen = co_await result;
    if (!chosen || !chosen->isValid())
        co_return std::nullopt;
    co_return chosen->toString();
}

} // namespace orvane
