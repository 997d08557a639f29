/*
 * Builds the panel that describes one project type: a heading with its icon, a scrolling list of
 * detail sections, a row of chips and, for a type that is coming soon, a note. The panel keeps a
 * copy of the type and rebuild() creates all of the content from it, at construction and again
 * when setType() receives another id. Sections and chips are small widgets that take their data
 * once in their constructors and are replaced rather than updated. Text goes through one label
 * helper, which sets size, weight and colour.
 */
#include "app/project/create_project_stack_detail_panel.h"

#include "app/project/create_project_stack_icon_grid.h"
#include "app/project/create_project_wizard_glyphs.h"
#include "app/project/create_project_wrap_layout.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace orvane {

namespace {

const QColor kDetailOrange = QColor(0xFB, 0x92, 0x3C);

QLabel *detailPanelLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &color,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps characters such as "<" in a title or bullet literal; by default QLabel
    // guesses whether its text is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    // QFont accepts only pixel sizes above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A 44 px rounded square with the type's icon, brighter when available.
class CreateProjectStackHeroIcon : public QWidget {
public:
    CreateProjectStackHeroIcon(char32_t icon, bool available, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_available(available)
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(OrvaneColors::hairline), 1));
        painter.setBrush(m_available ? withAlphaColor(OrvaneColors::accent, 0.16)
                                     : QColor::fromRgba(OrvaneColors::baseSurface));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        paintCreateProjectGlyph(painter, QRectF(rect()), m_icon, 24,
                                QColor::fromRgba(m_available ? OrvaneColors::text : OrvaneColors::faintText));
    }

private:
    char32_t m_icon;
    bool m_available;
};

} // namespace

CreateProjectMetaChip::CreateProjectMetaChip(const QString &label, char32_t icon, std::optional<QColor> tint,
                                             QWidget *parent)
    : QWidget(parent), m_label(label), m_icon(icon), m_tint(tint.value_or(QColor::fromRgba(OrvaneColors::mutedText)))
{
    // Layouts give the chip exactly its sizeHint(), neither stretching nor squeezing it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Shared by sizeHint() and paintEvent(), so the label is drawn in the same font it was measured
// with. The size never goes below 9 px.
QFont CreateProjectMetaChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(std::max(9, qRound(CustomTextSize::size10(this))));
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize CreateProjectMetaChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // The icon is a square as tall as the text plus a 4 px gap, and the 16 below is 8 px of
    // padding on each side. A label 50 px wide and 13 px high with an icon gives 50 + 17 + 16 = 83
    // by 21.
    const int iconWidth = m_icon ? metrics.height() + 4 : 0;
    return QSize(metrics.horizontalAdvance(m_label) + iconWidth + 16, metrics.height() + 8);
}

void CreateProjectMetaChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    fill.setAlphaF(0.08);
    QColor border = m_tint;
    border.setAlphaF(0.22);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QFont f = chipFont();
    const QFontMetrics metrics(f);
    // Must follow the same measures as sizeHint(). In that example the icon starts at 8 and the
    // label at 8 + 13 + 4 = 25, which leaves its 50 px and the right padding of 8.
    double x = 8;
    if (m_icon) {
        const double size = metrics.height();
        paintCreateProjectGlyph(painter, QRectF(x, (height() - size) / 2.0, size, size), m_icon, size, m_tint);
        x += size + 4;
    }
    painter.setFont(f);
    painter.setPen(m_tint);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

CreateProjectDetailSectionBlock::CreateProjectDetailSectionBlock(const ProjectTypeDetailSection &section,
                                                                 QWidget *parent)
    : QWidget(parent)
{
    const bool note = section.isCaution;
    const QColor titleColor = note ? kDetailOrange : QColor::fromRgba(OrvaneColors::text);
    const QColor textColor = note ? QColor::fromRgba(OrvaneColors::mutedText) : withAlphaColor(OrvaneColors::text, 0.86);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    if (note) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("noteIcon"));
        icon->setFont(QFont());
        QPixmap glyph(14, 14);
        // A new pixmap has undefined contents, so it is cleared before the glyph is drawn.
        glyph.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&glyph);
            paintCreateProjectGlyph(painter, QRectF(0, 0, 14, 14), CreateProjectGlyph::info, 14, kDetailOrange);
        }
        icon->setPixmap(glyph);
        titleRow->addWidget(icon);
    }
    m_title = detailPanelLabel(section.title, CustomTextSize::size11(this), QFont::Bold, titleColor, this);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);

    // A missing body and an empty one are treated alike: no label is made and bodyLabel() stays
    // null, so callers have to check it.
    const QString body = section.body.value_or(QString());
    if (!body.isEmpty()) {
        m_body = detailPanelLabel(body, CustomTextSize::size12(this), QFont::Normal, textColor, this);
        layout->addWidget(m_body);
    }
    QColor dotColor = note ? kDetailOrange : QColor::fromRgba(OrvaneColors::mutedText);
    if (note)
        dotColor.setAlphaF(0.8);
    for (const QString &item : section.items) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        auto *dot = new QLabel(QStringLiteral("\u25CF"), this);
        dot->setTextFormat(Qt::PlainText);
        QFont dotFont = dot->font();
        dotFont.setPixelSize(6);
        dot->setFont(dotFont);
        QPalette palette = dot->palette();
        palette.setColor(QPalette::WindowText, dotColor);
        dot->setPalette(palette);
        dot->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // The dot is aligned to the top so that it stays beside the first line of a wrapped
        // bullet; the 5 px margin lowers it towards the middle of that line.
        dot->setContentsMargins(0, 5, 0, 0);
        QLabel *text = detailPanelLabel(item, CustomTextSize::size12(this), QFont::Normal, textColor, this);
        row->addWidget(dot);
        row->addWidget(text, 1);
        layout->addLayout(row);
        // Only the text labels are recorded, not the dots, so the list matches section.items in
        // number and order.
        m_bullets.append(text);
    }
}

ProjectTypeDetailSections::ProjectTypeDetailSections(const QList<ProjectTypeDetailSection> &sections,
                                                     QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const ProjectTypeDetailSection &section : sections) {
        auto *block = new CreateProjectDetailSectionBlock(section, this);
        layout->addWidget(block);
        m_blocks.append(block);
    }
    // Takes up the spare height when the sections are shorter than the scroll area, which keeps
    // them packed at the top.
    layout->addStretch(1);
}

CreateProjectStackDetailPanel::CreateProjectStackDetailPanel(const ProjectType &type, QWidget *parent)
    : CreateProjectWizardPanel(QStringLiteral("About this stack"), QStringLiteral("What you get with this experience"),
                               new QWidget(), QMargins(16, 14, 16, 14), parent),
      m_type(type)
{
    setObjectName(QStringLiteral("CreateProjectStackDetailPanel"));
    // Runs in the constructor body because it needs both the base panel's body and m_type to be
    // ready.
    rebuild();
}

void CreateProjectStackDetailPanel::setType(const ProjectType &type)
{
    // The id alone decides. Setting the same type again keeps the widgets and the scroll position;
    // any other id discards them all.
    if (type.id == m_type.id)
        return;
    m_type = type;
    rebuild();
}

QList<CreateProjectMetaChip *> CreateProjectStackDetailPanel::chips() const
{
    // Looked up among the row's children on each call, so there is no separate list to keep in
    // step with rebuild().
    return m_chipRow ? m_chipRow->findChildren<CreateProjectMetaChip *>(Qt::FindDirectChildrenOnly)
                     : QList<CreateProjectMetaChip *>();
}

void CreateProjectStackDetailPanel::rebuild()
{
    QWidget *content = body();
    // The old layout has to go first, since a widget that still has one does not accept another.
    // Deleting a layout leaves its widgets alive, so the loop removes them. They are deleted at
    // once, which makes label, section and chip pointers fetched before a type change invalid, and
    // means that a child's own event handler must not trigger a rebuild.
    delete content->layout();
    for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    const bool available = !m_type.comingSoon;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout();
    heading->setSpacing(12);
    m_hero = new CreateProjectStackHeroIcon(m_type.icon, available, content);
    heading->addWidget(m_hero, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_heading = detailPanelLabel(createProjectWizardTitle(m_type), CustomTextSize::size16(this), QFont::Bold,
                                 QColor::fromRgba(available ? OrvaneColors::text : OrvaneColors::faintText), content);
    m_description = detailPanelLabel(m_type.tagline, CustomTextSize::size12(this), QFont::Normal,
                                     QColor::fromRgba(OrvaneColors::mutedText), content);
    titles->addWidget(m_heading);
    titles->addWidget(m_description);
    heading->addLayout(titles, 1);
    layout->addLayout(heading);

    m_scroll = new QScrollArea(content);
    OrvaneFocusRing::leaveOutOfTabOrder(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The sections follow the viewport's width, so long text wraps; with the horizontal bar off
    // there would be no other way to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below takes ownership.
    m_sections = new ProjectTypeDetailSections(m_type.detailSections);
    m_scroll->setWidget(m_sections);
    // The panel's own fill shows through (setWidget turns the fill on).
    m_scroll->viewport()->setAutoFillBackground(false);
    m_sections->setAutoFillBackground(false);
    // The only stretching row: the scroll area takes the remaining height, while the heading,
    // divider, chips and note keep theirs.
    layout->addWidget(m_scroll, 1);

    layout->addWidget(createProjectWizardDivider(content));

    m_chipRow = new QWidget(content);
    auto *chips = new CreateProjectWrapLayout(6, m_chipRow);
    // A Firebase chip always comes first, in one of two forms; the platform chips follow in their
    // given order, with icon 0 meaning none.
    if (m_type.supportsFirebase)
        chips->addWidget(new CreateProjectMetaChip(QStringLiteral("Firebase optional"), CreateProjectGlyph::flame,
                                                   QColor::fromRgba(OrvaneColors::amber), m_chipRow));
    else
        chips->addWidget(
            new CreateProjectMetaChip(QStringLiteral("No Firebase"), CreateProjectGlyph::cloudOff, std::nullopt, m_chipRow));
    for (const QString &chip : m_type.platformChips)
        chips->addWidget(new CreateProjectMetaChip(chip, 0, std::nullopt, m_chipRow));
    layout->addWidget(m_chipRow);

    // The previous label was deleted above, so the pointer is reset before the test. For an
    // available type noteLabel() then returns null.
    m_note = nullptr;
    if (!available) {
        m_note = detailPanelLabel(unavailableNote, CustomTextSize::size11(this), QFont::Normal,
                                  QColor::fromRgba(OrvaneColors::mutedText), content);
        layout->addWidget(m_note);
    }
}

} // namespace orvane
