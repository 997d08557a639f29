#pragma once

#include "app/ui/ide_selection_highlight_painter.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <memory>

class QTextLayout;

namespace orvane {

class ScrivetController;
class ScrivetScrollController;

// The code editor's selection, painted over the view as one merged shape
// per group of lines with rounded outer corners. It only repaints on a
// selection, text or scroll change; lines are laid out only where the
// viewport shows them, and each line's layout is kept while its text holds.
class RuruvIdeSelectionOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double kGutterWidth = 72;
    static constexpr double kPaddingLeft = 12;
    static constexpr double kLineHeight = 21.45;
    static constexpr int kLayoutCacheLines = 256;
    // The selected line break shows this many space widths past the text.
    static constexpr double kLineBreakSpaces = 1.12;

    RuruvIdeSelectionOverlay(ScrivetController *controller, ScrivetScrollController *vertical,
                             ScrivetScrollController *horizontal, const QFont &font, const QColor &color,
                             QWidget *parent = nullptr);
    ~RuruvIdeSelectionOverlay() override;

    void setColor(const QColor &color);
    void setTextFont(const QFont &font);
    const QColor &color() const { return m_color; }

    // What paint() fills, and whether it is one group.
    QList<SelectionBox> boxes(bool *multiLine = nullptr);
    double spaceAdvance() const { return m_spaceAdvance; }
    // How many lines were laid out since the overlay was made.
    int layoutCount() const { return m_layoutCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct CachedLineLayout {
        QString text;
        std::shared_ptr<QTextLayout> layout;
    };
    const QTextLayout &layoutFor(qint64 line, const QString &text);
    double caretX(const QTextLayout &layout, const QString &text, int index) const;
    qint64 hiddenLinesBefore(qint64 line) const;
    // Asks for a repaint of where the selection was and is: the overlay lies
    // over the whole editor, and a whole update would repaint every line
    // under it on every key.
    void refresh();

    ScrivetController *m_controller;
    ScrivetScrollController *m_vertical;
    ScrivetScrollController *m_horizontal;
    QFont m_font;
    QColor m_color;
    double m_spaceAdvance = 0;
    int m_controllerListener = 0;
    int m_vListener = 0;
    int m_hListener = 0;
    QHash<qint64, CachedLineLayout> m_layouts;
    std::deque<qint64> m_layoutOrder;
    int m_layoutCount = 0;
    QRegion m_shownRegion;
};

} // namespace orvane
