/*
 * Shows log text as a column of widgets, one row for each non-blank line. The text is cut into
 * sections, and each line is classified, given a base colour by its kind, turned into styled runs
 * and then into HTML for a label. New text does not patch the old rows: the whole body is thrown
 * away and built again, and the label pointers, kinds and counts are reset with it. Text that is
 * blank throughout gets a single placeholder label instead.
 */
#include "app/ui/ide_log_output_view.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/ide_terminal_ansi_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_selection_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// The same value as the success colour in IdeLogLineClassifier::gutterColor(); change both
// together, or the mark and the text of a success line drift apart.
constexpr QRgb kLogSuccessGreen = 0xFF3FB950;

// The 3 px rounded mark at the left of a log line.
class LogGutterMark : public QWidget {
public:
    explicit LogGutterMark(const QColor &color) : m_color(color)
    {
        // The width is fixed while the height may grow, so the mark stretches along a line that
        // wraps over several rows.
        setFixedWidth(3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The widget still takes up its 3 px when nothing is drawn, which keeps the text of
        // unmarked lines aligned with the marked ones.
        if (m_color.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 2, 2);
        p.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// A 1 px hairline between sections.
class LogSectionDivider : public QWidget {
public:
    LogSectionDivider()
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), rgba(OrvaneColors::softLine)); }
};

QFont logFont(const TextStyleSpec &style)
{
    QFont font = style.font();
    // The hint steers font matching to a fixed-width face when the family itself is not found.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString logLineHtml(const QList<IdeStyledRun> &runs, const TextStyleSpec &style)
{
    // Rich text takes the line height as a percentage: 1.45 becomes 145, and a style without a
    // line height gives 100.
    const int percent = int(std::lround(style.lineHeight.value_or(1.0) * 100));
    return QStringLiteral("<div style=\"line-height:%1%\">").arg(percent) + IdeTerminalAnsiHelper::toHtml(runs)
           + QStringLiteral("</div>");
}

} // namespace

IdeLogOutputView::IdeLogOutputView(const QString &text, const QString &emptyText, QWidget *parent)
    : QWidget(parent), m_text(text), m_emptyText(emptyText)
{
    // The layout has to exist before rebuild(), which adds the body to it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Maximum makes the size hint the upper limit of the height, so a short log is not stretched
    // to fill its container.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rebuild();
}

void IdeLogOutputView::setText(const QString &text)
{
    // Unchanged text keeps the present labels, and with them whatever the user has selected.
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
}

void IdeLogOutputView::setEmptyText(const QString &emptyText)
{
    // Without a placeholder on screen the new wording is just stored, and the next rebuild() that
    // finds blank text uses it.
    m_emptyText = emptyText;
    if (m_emptyLabel)
        m_emptyLabel->setText(emptyText);
}

QList<QStringList> IdeLogOutputView::splitSections(const QStringList &lines)
{
    QList<QStringList> sections;
    QStringList current;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty()) {
            // The exchange hands over the finished section and leaves current empty for the next
            // one. Leading or repeated blank lines find current empty and add nothing: "a", "",
            // "", "b" gives two sections, not three.
            if (!current.isEmpty())
                sections.append(std::exchange(current, {}));
            continue;
        }
        current.append(line);
    }
    // The last section has no blank line after it to close it.
    if (!current.isEmpty())
        sections.append(current);
    return sections;
}

TextStyleSpec IdeLogOutputView::monoStyle(const QWidget *context)
{
    TextStyleSpec style;
    style.family = QStringLiteral("monospace");
    style.size = CustomTextSize::size11(context);
    style.color = rgba(OrvaneColors::mutedText);
    style.lineHeight = 1.45;
    return style;
}

TextStyleSpec IdeLogOutputView::lineStyle(const TextStyleSpec &mono, IdeLogLineKind kind)
{
    switch (kind) {
    case IdeLogLineKind::error:
        return mono.withColor(withAlphaColor(OrvaneColors::red, 0.95));
    case IdeLogLineKind::warning:
        return mono.withColor(withAlphaColor(OrvaneColors::amber, 0.95));
    case IdeLogLineKind::success:
        return mono.withColor(withAlphaColor(kLogSuccessGreen, 0.95));
    case IdeLogLineKind::normal:
        break;
    }
    return mono;
}

void IdeLogOutputView::rebuild()
{
    // Deletion waits for the event loop, so a widget of the old body that is still handling an
    // event stays valid until it returns. Hiding it at once takes it out of the layout's reckoning
    // in the meantime.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body or count its parts. buildSection() appends and increments, so
    // it must start from empty lists and zero.
    m_body = nullptr;
    m_emptyLabel = nullptr;
    m_selection = nullptr;
    m_lineLabels.clear();
    m_lineKinds.clear();
    m_sectionCount = 0;
    m_dividerCount = 0;

    const TextStyleSpec mono = monoStyle(this);
    // Whitespace alone counts as empty, so the other branch has at least one section to show.
    if (m_text.trimmed().isEmpty()) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(14, 8, 10, 8);
        m_emptyLabel = new QLabel(m_emptyText);
        // Plain text keeps angle brackets in the placeholder from being read as markup.
        m_emptyLabel->setTextFormat(Qt::PlainText);
        m_emptyLabel->setFont(logFont(mono));
        QPalette palette = m_emptyLabel->palette();
        palette.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
        m_emptyLabel->setPalette(palette);
        layout->addWidget(m_emptyLabel);
        m_body = box;
    } else {
        auto *list = new QWidget;
        auto *layout = new QVBoxLayout(list);
        layout->setContentsMargins(0, 6, 8, 10);
        layout->setSpacing(0);
        const QList<QStringList> sections = splitSections(m_text.split(QLatin1Char('\n')));
        // The first section gets no divider, so three sections have two.
        for (qsizetype i = 0; i < sections.size(); ++i)
            layout->addWidget(buildSection(sections.at(i), i > 0, mono));
        m_sectionCount = int(sections.size());
        m_selection = new OrvaneSelectionArea(list);
        // The selection area is the body that goes into the layout and that the next rebuild()
        // removes, not the list handed to it.
        m_body = m_selection;
    }
    // This is the view's own layout() again; the local pointers of that name ended with their
    // branches. Adding the body also makes it a child of the view.
    layout()->addWidget(m_body);
    updateGeometry();
}

// The section is returned without a parent and gets one when rebuild() adds it to the list's
// layout.
QWidget *IdeLogOutputView::buildSection(const QStringList &lines, bool showDivider, const TextStyleSpec &mono)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showDivider) {
        auto *pad = new QWidget;
        auto *padLayout = new QVBoxLayout(pad);
        padLayout->setContentsMargins(14, 6, 10, 6);
        padLayout->addWidget(new LogSectionDivider);
        column->addWidget(pad);
        ++m_dividerCount;
    }
    for (const QString &line : lines) {
        const IdeLogLineKind kind = IdeLogLineClassifier::classify(line);
        // The base style serves twice: the runs are built on its colour, and logLineHtml() and the
        // label's font take their measures from it.
        const TextStyleSpec base = lineStyle(mono, kind);
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 0, 0, 0);
        rowLayout->setSpacing(5);
        rowLayout->addWidget(new LogGutterMark(IdeLogLineClassifier::gutterColor(kind)));
        auto *label = new QLabel(logLineHtml(IdeTerminalAnsiHelper::toTextSpan(line, base), base));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setFont(logFont(base));
        label->setContentsMargins(0, 1, 10, 1);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The stretch gives the label all the width beside the mark, so wrapping follows the width
        // of the view.
        rowLayout->addWidget(label, 1);
        column->addWidget(row);
        // Label and kind are appended together, so one index fits both lists. It counts non-blank
        // lines and is not a line number in the text.
        m_lineLabels.append(label);
        m_lineKinds.append(kind);
    }
    return section;
}

} // namespace orvane
