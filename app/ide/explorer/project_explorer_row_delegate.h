#pragma once

#include <QStyledItemDelegate>

namespace orvane {

class ProjectExplorerTreePane;

// Paints the explorer's rows (indent, arrow, icon, label, selected file)
// and gives the row being renamed its inline rename field as its editor.
class ProjectExplorerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIndent = 14;

    explicit ProjectExplorerRowDelegate(ProjectExplorerTreePane *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Where the label (or the rename field in its place) starts.
    static int labelLeft(int depth, bool isFile);

protected:
    // The rename field ends itself (Enter, Escape, focus); the view's own
    // editor rules must not close or commit it.
    bool eventFilter(QObject *, QEvent *) override { return false; }

private:
    ProjectExplorerTreePane *m_view;
};

} // namespace orvane
