/*
 * Builds the plain labels and empty-state panels of the support desk, with colour and font set
 * directly on each label; the panel makes its title and text through the label function.
 */
#include "app/support/support_label.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// The size is in pixels, not points, and the weight is on Qt 6's scale, where 400 is normal and
// 700 bold. QLabel draws its text in the palette's WindowText colour, so that is the role changed.
QLabel *supportLabel(const QString &text, QRgb color, int pixelSize, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(pal);
    return label;
}

// The parent must not be null, as its pixel ratio is read to draw the icon sharply.
QWidget *supportEmptyState(const QString &icon, int iconSize, const QString &title, int titleSize, const QString &text,
                           QWidget *parent)
{
    auto *state = new QWidget(parent);
    auto *stack = new QVBoxLayout(state);
    stack->setSpacing(8);
    stack->addStretch(1);
    auto *mark = new QLabel(state);
    mark->setPixmap(OrvaneIcons::pixmap(icon, iconSize, rgba(OrvaneColors::faintText), parent->devicePixelRatioF()));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(mark, 0, Qt::AlignHCenter);
    QLabel *heading = supportLabel(title, OrvaneColors::text, titleSize, 700, state);
    heading->setObjectName(QStringLiteral("SupportEmptyTitle"));
    heading->setAlignment(Qt::AlignCenter);
    stack->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *line = supportLabel(text, OrvaneColors::mutedText, 12, 400, state);
    line->setObjectName(QStringLiteral("SupportEmptyText"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    stack->addWidget(line);
    // The stretches share spare height 1 to 2, so 300 spare pixels leave 100 above and 200 below.
    // This is item 4 of the layout, where a caller inserts an action under the text.
    stack->addStretch(2);
    return state;
}

} // namespace orvane
