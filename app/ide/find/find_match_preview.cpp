/*
 * Shows a few lines of a file around one search hit, with line numbers and syntax colours. The
 * constructor and setMatch() start load(), which reads the file in a coroutine and stores its
 * lines, and rebuildBody() then draws whatever the state holds: loading, failed, or a window of
 * lines. A generation counter ties each read to the request that began it, so only the newest one
 * may change the state. Moving to another hit in the same file reuses the stored lines and only
 * shifts the window.
 */
#include "app/ide/find/find_match_preview.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/editor/ruruv_editor_language_mapper.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ide/find/orvane_rounded_static_selection.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/ide_file_icon.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"
#include "scrivet/highlight/lexer_highlight_engine.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

const QString kFindPreviewEllipsis = QStringLiteral("···");

QFont findPreviewCodeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

// Divides by ten until one digit is left: 345 goes to 34, then 3, which makes 3 digits. Zero
// counts as 1 digit, and a minus sign is not counted.
int findPreviewDigits(int value)
{
    int digits = 1;
    for (int rest = std::abs(value); rest >= 10; rest /= 10)
        ++digits;
    return digits;
}

// Lines coloured as the editor colours them for the file's language; a file
// without a grammar, or a line the lexer gives up on, stays plain. Made once
// for all the lines shown, as the theme and the grammar are the same for them.
class FindPreviewLineColouring {
public:
    FindPreviewLineColouring(const QString &path, const CodeEditorThemePalette &palette)
        : m_language(RuruvEditorLanguageMapper::forRelativePath(path))
    {
        // Without a grammar the engine and the theme stay empty, and formats() checks the same
        // condition before it uses them.
        if (!m_language.mode)
            return;
        m_engine.registerLanguage(m_language.languageId, m_language.mode);
        m_theme = RuruvEditorThemeMapper::editorTheme(palette);
    }

    // Returns ranges counted from the start of this one line, as the line is handed to the engine
    // by itself. Text that no range covers keeps the view's base colour.
    QList<QTextLayout::FormatRange> formats(const QString &line) const
    {
        if (!m_language.mode || line.isEmpty())
            return {};
        HighlightPieces pieces;
        try {
            pieces = m_engine.highlight(m_language.languageId, line);
        } catch (const HighlightError &) {
            // A line that fails loses only its colours; the other lines still get theirs.
            return {};
        }
        QList<QTextLayout::FormatRange> formats;
        for (const HighlightPiece &piece : pieces) {
            const auto style = m_theme.constFind(piece.className);
            // Pieces with no class or no style in the theme need no range. The iterator is
            // compared with the end before anything is read through it.
            if (piece.className.isEmpty() || style == m_theme.cend())
                continue;
            QTextCharFormat format;
            // Each property is set only when the style has it, so the rest falls through to the
            // view's own font and colour.
            if (style->color)
                format.setForeground(*style->color);
            if (style->weight)
                format.setFontWeight(*style->weight);
            if (style->italic)
                format.setFontItalic(*style->italic);
            formats.append(QTextLayout::FormatRange{int(piece.start), int(piece.length), format});
        }
        return formats;
    }

private:
    RuruvEditorLanguageDescriptor m_language;
    LexerHighlightEngine m_engine;
    HighlightTheme m_theme;
};

} // namespace

// Works out how many code rows fit: 210 / 23.45 is 8.96, so 8, less one gives 7. With an ellipsis
// row above and below that makes 9 rows of 23 pixels, or 207 in all. The clamp keeps the result
// between 2 and 199 if rowHeight changes.
int FindMatchPreview::visibleLineCapacity()
{
    const int fitting = int(std::floor(210.0 / rowHeight));
    return std::clamp(fitting, 3, 200) - 1;
}

FindMatchPreview::LineWindow FindMatchPreview::centeredLineWindow(int hitLine, int lineCount)
{
    const int capacity = visibleLineCapacity();
    // The hit is clamped into the file first, so a line number beyond the end still yields a
    // window of existing lines.
    int start = std::clamp(hitLine - 1, 0, std::max(lineCount - 1, 0)) - capacity / 2;
    start = std::max(start, 0);
    int end = start + capacity;
    if (end > lineCount) {
        start = std::clamp(lineCount - capacity, 0, lineCount);
        end = lineCount;
    }
    return LineWindow{start, end};
}

int FindMatchPreview::lineNumberGutterWidth(int firstLine, int lastLine)
{
    // The widest number of a range stands at one of its ends.
    const int digits = lastLine < firstLine ? 1 : std::max(findPreviewDigits(firstLine), findPreviewDigits(lastLine));
    return int(std::ceil(digits * 8.45)) + 8;
}

FindMatchPreview::FindMatchPreview(const FindInFilesMatchModel &match, const CodeEditorThemePalette &palette,
                                   QWidget *parent)
    : QWidget(parent), m_match(match), m_palette(palette)
{
    setObjectName(QStringLiteral("findMatchPreview"));
    setFixedHeight(boxHeight);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(6);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    auto *icon = new IdeFileIcon(match.path.section(QLatin1Char('/'), -1), false, 13.0, this);
    icon->setObjectName(QStringLiteral("findPreviewIcon"));
    headerRow->addWidget(icon);
    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(orvaneFont(11.5));
    // The label's own width is ignored, so a long path cannot force the preview to grow wider.
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette grey = m_header->palette();
    grey.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
    m_header->setPalette(grey);
    headerRow->addWidget(m_header, 1);
    column->addLayout(headerRow);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body, 1);

    // The header and body are in place by now, which matters because load() ends in rebuildBody(),
    // and that writes to both.
    const int generation = ++m_loadGeneration;
    spawn(load(match.path, generation), QStringLiteral("FindMatchPreview.load"));
    rebuildBody();
}

// Has to compare the paths before m_match is overwritten. If a read of the same file is still
// under way it is left to finish, and its rebuildBody() then uses the newer hit line.
void FindMatchPreview::setMatch(const FindInFilesMatchModel &match)
{
    const bool otherFile = match.path != m_match.path;
    m_match = match;
    if (otherFile) {
        if (auto *icon = findChild<IdeFileIcon *>(QStringLiteral("findPreviewIcon")))
            icon->setFileName(match.path.section(QLatin1Char('/'), -1));
        // The old lines are dropped at once, so the new path never stands above the previous
        // file's code.
        m_loading = true;
        m_lines.reset();
        // Going from file A to B and back to A gives three generations, and the answers to the
        // first two are ignored even though the first was for the same path.
        const int generation = ++m_loadGeneration;
        spawn(load(match.path, generation), QStringLiteral("FindMatchPreview.load"));
    }
    rebuildBody();
}

// The path is taken by value because the coroutine can outlive the caller's string. After the
// co_await, members are reached only through the guarded pointer, since the widget may have been
// deleted meanwhile.
QCoro::Task<void> FindMatchPreview::load(QString path, int generation)
{
    QPointer<FindMatchPreview> self(this);
    const QString root = appContainer().read<ControllerIdeSession>().projectRoot().value_or(QString());
    QCoro::Task<std::optional<QString>> reading = ProjectWorkspaceHelper::readFile(root, path);
    std::optional<QString> text = co_await std::move(reading);
    // The read is not cancelled with the preview: a late answer, or one for
    // a file no longer previewed, is dropped.
    if (!self || self->m_loadGeneration != generation)
        co_return;
    // Split once per read, not on every move of the window. Only "\n" ends a
    // line here: a carriage return stays on its line.
    if (text)
        self->m_lines = text->split(QLatin1Char('\n'));
    else
        self->m_lines.reset();
    self->m_loading = false;
    self->rebuildBody();
}

QStringList FindMatchPreview::shownGutter() const
{
    // Children are listed in creation order, which is the order shown.
    QStringList ordered;
    for (QObject *child : m_body->children()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            ordered.append(label->text());
        else if (auto *number = child->objectName() == QStringLiteral("findPreviewLine")
                                    ? child->findChild<QLabel *>(QStringLiteral("findPreviewLineNumber"))
                                    : nullptr) {
            ordered.append(number->text());
        }
    }
    return ordered;
}

QWidget *FindMatchPreview::buildEllipsisRow()
{
    auto *dots = new QLabel(kFindPreviewEllipsis, m_body);
    dots->setTextFormat(Qt::PlainText);
    dots->setAlignment(Qt::AlignCenter);
    dots->setFont(findPreviewCodeFont());
    dots->setFixedHeight(int(std::lround(rowHeight)));
    QPalette grey = dots->palette();
    grey.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
    dots->setPalette(grey);
    return dots;
}

// Uses m_gutterWidth as it stands, so rebuildBody() must set it before it builds the first row.
QWidget *FindMatchPreview::buildCodeLineRow(int lineNumber, const QString &text, bool isHit,
                                            const QList<QTextLayout::FormatRange> &formats)
{
    auto *row = new QWidget(m_body);
    row->setObjectName(QStringLiteral("findPreviewLine"));
    row->setFixedHeight(int(std::lround(rowHeight)));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *number = new QLabel(QString::number(lineNumber), row);
    number->setObjectName(QStringLiteral("findPreviewLineNumber"));
    number->setTextFormat(Qt::PlainText);
    number->setFont(findPreviewCodeFont());
    number->setFixedWidth(m_gutterWidth);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = number->palette();
    pal.setColor(QPalette::WindowText, CodeEditorThemePalette::color(isHit ? m_palette.activeLineNumber
                                                                           : m_palette.lineNumber));
    number->setPalette(pal);
    layout->addWidget(number);
    // An empty line is passed on as one space, so the view has a character to lay out; formats()
    // returns no ranges for such a line.
    auto *code = new OrvaneRoundedStaticSelection(text.isEmpty() ? QStringLiteral(" ") : text, row);
    code->setObjectName(QStringLiteral("findPreviewCode"));
    code->setFont(findPreviewCodeFont());
    code->setTextColor(CodeEditorThemePalette::color(m_palette.text));
    code->setHighlighted(isHit, CodeEditorThemePalette::color(m_palette.selection));
    code->setFormats(formats);
    layout->addWidget(code, 1);
    return row;
}

// Throws all rows away and builds them again from the current state, so it can be called after any
// change.
void FindMatchPreview::rebuildBody()
{
    m_header->setText(m_match.path + QLatin1Char(':') + QString::number(m_match.line));
    // The layout item does not own its widget, so both are deleted. Deleting the widget at once
    // rather than later also keeps old rows out of shownGutter(). A stretch has no widget, hence
    // the check.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    if (m_loading) {
        auto *shimmer = new OrvaneShimmerText(QStringLiteral("Loading…"), m_body);
        m_bodyLayout->addWidget(shimmer);
        m_bodyLayout->addStretch(1);
        return;
    }
    if (!m_lines) {
        auto *failed = new QLabel(QStringLiteral("Could not read file"), m_body);
        failed->setTextFormat(Qt::PlainText);
        m_bodyLayout->addWidget(failed);
        m_bodyLayout->addStretch(1);
        return;
    }
    const QStringList &lines = *m_lines;
    const int lineCount = int(lines.size());
    const LineWindow window = centeredLineWindow(m_match.line, lineCount);
    // The window's start is a zero-based index and its end is exclusive, so start + 1 and end are
    // the first and last line numbers shown.
    m_gutterWidth = lineNumberGutterWidth(window.start + 1, window.end);
    if (window.start > 0)
        m_bodyLayout->addWidget(buildEllipsisRow());
    const FindPreviewLineColouring colouring(m_match.path, m_palette);
    for (int index = window.start; index < window.end; ++index) {
        const QString &line = lines[index];
        // If the hit lies beyond the end of the file, no row matches and none is highlighted.
        m_bodyLayout->addWidget(buildCodeLineRow(index + 1, line, index + 1 == m_match.line, colouring.formats(line)));
    }
    if (window.end < lineCount)
        m_bodyLayout->addWidget(buildEllipsisRow());
    m_bodyLayout->addStretch(1);
}

// Accepting the press makes this widget the one that gets the release; an ignored press would go
// on to the parent.
void FindMatchPreview::mousePressEvent(QMouseEvent *event) { event->accept(); }

void FindMatchPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the box cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
}

} // namespace orvane
