/*
 * Draws explorer rows from the tree model's roles at fixed pixel offsets, and supplies the rename
 * field that covers a label while its row is edited. Painting and editor placement both take the
 * label's left edge from labelLeft, so the field starts where the name was drawn. The field's
 * result does not pass through the model: its callbacks report straight to the pane, which is also
 * the delegate's parent.
 */
#include "app/ide/explorer/project_explorer_row_delegate.h"

#include "app/ide/explorer/project_explorer_tree_model.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ui/ide_file_icon.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/theme_values.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

constexpr int explorerRowIconSize = 15;
constexpr int explorerRowArrowSize = 14;

// Shared by painting and the rename field, so the edited text keeps the label's size. Selection
// changes only weight and colour.
TextStyleSpec explorerRowLabelStyle(bool selected)
{
    TextStyleSpec style;
    style.size = 12;
    style.weight = selected ? 600 : 500;
    style.color = rgba(selected ? OrvaneColors::text : OrvaneColors::mutedText);
    return style;
}

// Draws an open chevron around the centre of the box, pointing down for an expanded folder and
// right for a collapsed one. It is stroked without a fill, so the two lines stay a chevron and not
// a triangle.
void explorerRowPaintArrow(QPainter &painter, const QRectF &box, bool down, const QColor &color)
{
    QPainterPath path;
    const QPointF c = box.center();
    if (down) {
        path.moveTo(c.x() - 3.5, c.y() - 1.5);
        path.lineTo(c.x(), c.y() + 2);
        path.lineTo(c.x() + 3.5, c.y() - 1.5);
    } else {
        path.moveTo(c.x() - 1.5, c.y() - 3.5);
        path.lineTo(c.x() + 2, c.y());
        path.lineTo(c.x() - 1.5, c.y() + 3.5);
    }
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

ProjectExplorerRowDelegate::ProjectExplorerRowDelegate(ProjectExplorerTreePane *view)
    : QStyledItemDelegate(view), m_view(view)
{
}

// The offsets repeat those used in paint and must change together with them. At depth 2 a file's
// label starts at 28 + 26 + 15 + 6 = 75, and a folder's at 28 + 8 + 14 + 2 + 15 + 6 = 73.
int ProjectExplorerRowDelegate::labelLeft(int depth, bool isFile)
{
    const int icons = isFile ? 26 + explorerRowIconSize : 8 + explorerRowArrowSize + 2 + explorerRowIconSize;
    return depth * kIndent + icons + 6;
}

QSize ProjectExplorerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), ProjectExplorerTreePane::kRowHeight);
}

void ProjectExplorerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QRect box = option.rect;
    const int depth = index.data(ProjectExplorerTreeModel::DepthRole).toInt();
    const bool isFile = index.data(ProjectExplorerTreeModel::IsFileRole).toBool();
    const bool selected = index.data(ProjectExplorerTreeModel::SelectedRole).toBool();
    const QString name = index.data(Qt::DisplayRole).toString();
    // The view paints its rows with one painter, so the pen, font and render hint set here are
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The selected mark comes from the model's role, not from the view's own selection state, and
    // it takes precedence over the hover tint.
    if (selected) {
        painter->fillRect(box, rgba(OrvaneColors::selection));
        painter->fillRect(QRect(box.left(), box.top(), 2, box.height()), rgba(OrvaneColors::accent));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->fillRect(box, rgba(OrvaneColors::hoverTint));
    }
    // Dividing by 2.0 keeps the half pixel: a 15-pixel icon in a 24-pixel box would start 4.5
    // pixels down.
    const double iconTop = box.top() + (box.height() - explorerRowIconSize) / 2.0;
    if (isFile) {
        const double left = box.left() + depth * kIndent + 26;
        const IdeFileIconStyle icon = IdeResourceIconResolver::fileIconStyle(name, selected);
        IdeResourceIconPainter::paintFileKind(*painter, QRectF(left, iconTop, explorerRowIconSize, explorerRowIconSize),
                                              icon.kind, icon.color);
    } else {
        const bool expanded = index.data(ProjectExplorerTreeModel::ExpandedRole).toBool();
        const double left = box.left() + depth * kIndent + 8;
        const double arrowTop = box.top() + (box.height() - explorerRowArrowSize) / 2.0;
        explorerRowPaintArrow(*painter, QRectF(left, arrowTop, explorerRowArrowSize, explorerRowArrowSize), expanded,
                              rgba(OrvaneColors::faintText));
        const IdeFolderIconStyle icon = IdeResourceIconResolver::folderIconStyle(
            name, index.data(ProjectExplorerTreeModel::FolderKeyRole).toString());
        IdeResourceIconPainter::paintFolderOutline(
            *painter, QRectF(left + explorerRowArrowSize + 2, iconTop, explorerRowIconSize, explorerRowIconSize),
            icon.color, expanded);
    }
    // Names come from the project's files: drawn as plain text, elided.
    const TextStyleSpec style = explorerRowLabelStyle(selected);
    painter->setFont(style.font());
    // The colour is optional in the style, but explorerRowLabelStyle sets it on both branches, so
    // it can be dereferenced here.
    painter->setPen(*style.color);
    // The right edge keeps an 8-pixel margin, and the name is elided to the width that remains
    // after indent and icons.
    const QRect text = box.adjusted(labelLeft(depth, isFile), 0, -8, 0);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
    // The keyboard's row: the kit's ring while the user moves by keyboard.
    if (option.state.testFlag(QStyle::State_HasFocus) && OrvaneFocusRing::isShownOn(option.widget))
        OrvaneFocusRing::paint(*painter, QRectF(box).adjusted(2, 1, -2, -1), 4);
    painter->restore();
}

QWidget *ProjectExplorerRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &index) const
{
    // Rows can be inserted or removed above this one while the field is open. A persistent index
    // follows the row to its new number and turns invalid when the row goes away or the model
    // resets; a submitted name is then dropped instead of reaching another row.
    const QPersistentModelIndex row(index);
    ProjectExplorerTreePane *view = m_view;
    auto *field = new OrvaneInlineRenameField(
        index.data(Qt::DisplayRole).toString(), explorerRowLabelStyle(false),
        [view, row](const QString &text) {
            if (row.isValid())
                view->renameSubmitted(row.row(), text);
        },
        [view] { view->renameCancelled(); }, true, {}, parent);
    return field;
}

void ProjectExplorerRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                      const QModelIndex &index) const
{
    const int depth = index.data(ProjectExplorerTreeModel::DepthRole).toInt();
    const bool isFile = index.data(ProjectExplorerTreeModel::IsFileRole).toBool();
    // Uses the same left edge and 8-pixel right margin as the painted label, with one pixel left
    // free above and below inside the row.
    editor->setGeometry(option.rect.adjusted(labelLeft(depth, isFile), 1, -8, -1));
}

} // namespace orvane
