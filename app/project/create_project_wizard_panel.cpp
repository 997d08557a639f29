/*
 * Builds the wizard's framed boxes from plain widgets, sharing one frame painter and one label
 * styler. A titled panel stacks header, divider and body in one layout, paints its frame behind
 * them and cuts everything to the same rounded outline on each resize. Label fonts are set at
 * construction and again on each show, so a size changed while the panel was hidden is picked up.
 * The setup panel reuses the frame and radius but sets no mask.
 */
#include "app/project/create_project_wizard_panel.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace orvane {

namespace {

// The half-pixel inset puts the one-pixel pen on pixel centres, so the border stays sharp and
// inside the widget: at width 200 the box runs from 0.5 to 199.5 and the stroke covers 0 to 200.
void paintWizardFrame(QWidget *widget, double radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(OrvaneColors::hairline), 1));
    painter.setBrush(withAlphaColor(OrvaneColors::raisedSurface, 0.55));
    painter.drawRoundedRect(box, radius, radius);
}

void setWizardLabelStyle(QLabel *label, double pixelSize, QFont::Weight weight, QRgb color)
{
    QFont font = label->font();
    // QFont needs a whole pixel size above zero: 12.6 becomes 13, and anything that rounds below 1
    // becomes 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}

} // namespace

QWidget *createProjectWizardDivider(QWidget *parent)
{
    auto *divider = new QWidget(parent);
    divider->setObjectName(QStringLiteral("wizardDivider"));
    divider->setFixedHeight(1);
    // A plain child QWidget does not fill its own background, so without this the palette colour
    // set below would not show.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::hairline));
    divider->setPalette(palette);
    return divider;
}

CreateProjectWizardPanel::CreateProjectWizardPanel(const QString &title, const QString &subtitle, QWidget *body,
                                                   std::optional<QMargins> bodyPadding, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_subtitle(new QLabel(subtitle, this)), m_body(body)
{
    setObjectName(QStringLiteral("CreateProjectWizardPanel"));
    for (QLabel *label : {m_title, m_subtitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QVBoxLayout();
    header->setContentsMargins(16, 14, 16, 12);
    header->setSpacing(2);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    layout->addLayout(header);
    layout->addWidget(createProjectWizardDivider(this));
    auto *bodyBox = new QVBoxLayout();
    bodyBox->setContentsMargins(bodyPadding.value_or(QMargins()));
    // A null body leaves the header and divider above an empty area. Otherwise the panel becomes
    // the body's parent and deletes it with itself.
    if (m_body) {
        m_body->setParent(this);
        bodyBox->addWidget(m_body, 1);
    }
    layout->addLayout(bodyBox, 1);
    applyTextSizes();
}

void CreateProjectWizardPanel::applyTextSizes()
{
    setWizardLabelStyle(m_title, CustomTextSize::size13(this), QFont::DemiBold, OrvaneColors::text);
    setWizardLabelStyle(m_subtitle, CustomTextSize::size11(this), QFont::Normal, OrvaneColors::mutedText);
}

void CreateProjectWizardPanel::paintEvent(QPaintEvent *)
{
    paintWizardFrame(this, radius);
}

void CreateProjectWizardPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The body is clipped to the rounded shape, not only painted inside it.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CreateProjectWizardPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyTextSizes();
}

CreateProjectSetupPanel::CreateProjectSetupPanel(QWidget *content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CreateProjectSetupPanel"));
    auto *layout = new QVBoxLayout(this);
    // The margin of 24 is larger than the corner radius of 14, which keeps the content off the
    // rounded corners without a mask.
    layout->setContentsMargins(24, 24, 24, 24);
    if (content)
        layout->addWidget(content, 1);
}

void CreateProjectSetupPanel::paintEvent(QPaintEvent *)
{
    paintWizardFrame(this, CreateProjectWizardPanel::radius);
}

} // namespace orvane
