#pragma once

#include "app/ui/ide_resource_icon_resolver.h"

#include <QList>
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace orvane {

// The vector glyphs of file and folder icons, drawn into a w by h box.
class IdeResourceIconPainter {
public:
    // The folder outline: one closed path, or back and front flap when open.
    static QList<QPainterPath> folderOutlinePaths(const QSizeF &size, bool open);
    static void paintFolderOutline(QPainter &painter, const QRectF &box, const QColor &color, bool open);
    // The glyph of a file kind; the labelled kinds are drawn by
    // paintLabeledGlyph.
    static void paintFileKind(QPainter &painter, const QRectF &box, IdeFileIconKind kind, const QColor &color);
    static void paintLabeledGlyph(QPainter &painter, const QRectF &box, const QColor &color, const QString &label,
                                  double fontSize);
    static void paintFolderBadge(QPainter &painter, const QRectF &box, IdeFolderBadgeKind kind);

    // The label of a labelled kind ("TS"), empty for a painted kind, with
    // its font size for a box of `size`.
    static QString labelFor(IdeFileIconKind kind);
    static double labelFontSize(IdeFileIconKind kind, double size);
};

// The icon in front of a file name: size 15 in rows, 13 in tabs.
class IdeFileIcon : public QWidget {
    Q_OBJECT
public:
    IdeFileIcon(const QString &fileName, bool selected, double size = 15.0, QWidget *parent = nullptr);

    void setFileName(const QString &fileName);
    void setSelected(bool selected);
    IdeFileIconStyle iconStyle() const { return IdeResourceIconResolver::fileIconStyle(m_fileName, m_selected); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fileName;
    bool m_selected;
    double m_size;
};

// The icon in front of a folder name, 15 by 15; a badge hangs 1 pixel over
// its lower right corner, so the widget is one pixel larger than the box.
class IdeFolderIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBadgeDiameter = 6.3;

    IdeFolderIcon(const QString &name, const QString &path, bool expanded, double size = 15.0,
                  QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    IdeFolderIconStyle iconStyle() const { return IdeResourceIconResolver::folderIconStyle(m_name, m_path); }
    QRectF iconBox() const { return QRectF(0, 0, m_size, m_size); }
    // Where the badge is drawn (outside iconBox() by 1 pixel right and below).
    QRectF badgeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_path;
    bool m_expanded;
    double m_size;
};

} // namespace orvane
