/*
 * Turns markdown into rich text: cmark-gfm parses it to a tree, and an iterator over that tree
 * drives the writing of documents taken from the output, with a widget between them where a
 * builder supplies one. Control runs from write or begin through writeSome to visit, which keeps
 * one stack of containers for indents and markers and one of character formats. Inline text
 * gathers in m_pendingText until a flush, and what exceeds a step's budget waits in m_carryText.
 * Call begin before writeSome, and repeat writeSome until it returns true. Containers, formats and
 * carried text outlive a step; document and cursor do not.
 */
#include "app/ai/blocks/ai_markdown_document_writer.h"

#include "app/ai/blocks/ai_emoji_shortcodes.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane {
namespace {

// Deeper nesting still renders, at the indentation of this level.
constexpr int kMarkdownMaxVisualLevels = 10;
// Room between the items of a tight list.
constexpr double kMarkdownTightSpacing = 4;

void markdownEnsureExtensions()
{
    // cmark-gfm registers its extensions without a lock: once per process.
    static const bool registered = [] {
        // The static initialiser runs once even when several threads parse at the same time, since
        // C++ makes the others wait for the first.
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
}

// Nodes that hold no literal give a null pointer here, which becomes an empty string, so callers
// can append the result without a check.
QString markdownLiteral(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// Extension nodes get their type values when the extensions are registered, so they cannot be case
// labels; visit and pushContainer compare these names instead.
QString markdownTypeName(cmark_node *node)
{
    const char *name = cmark_node_get_type_string(node);
    return name ? QString::fromLatin1(name) : QString();
}

// The depth counts from 0 and the three bullets repeat: depth 0 and depth 3 both give "•". It must
// not be negative, which pushContainer ensures with its max.
QString markdownBullet(int listDepth)
{
    static const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};
    return bullets[listDepth % 3];
}

} // namespace

AiMarkdownDocumentWriter::AiMarkdownDocumentWriter(const AiMarkdownStyleSheet &style,
                                                   const AiMarkdownExtensionSet &extensions,
                                                   const AiMarkdownBuilderMap &builders, Output output)
    : m_style(style), m_extensions(extensions), m_builders(builders), m_output(std::move(output))
{
}

AiMarkdownDocumentWriter::~AiMarkdownDocumentWriter() = default;

// These objects are cmark's own allocations and have to go back through its free functions; one
// deleter type covers the parser, the nodes and the iterator.
void AiMarkdownDocumentWriter::CmarkFree::operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
void AiMarkdownDocumentWriter::CmarkFree::operator()(cmark_node *node) const { cmark_node_free(node); }
void AiMarkdownDocumentWriter::CmarkFree::operator()(cmark_iter *iter) const { cmark_iter_free(iter); }

void AiMarkdownDocumentWriter::write(const QString &markdown)
{
    begin(markdown);
    // begin has just set a budget; clearing it makes writeSome ignore its argument, so no text is
    // cut and the whole tree goes out in one call.
    m_budget.reset();
    while (!writeSome(Budget{})) {
    }
}

// Uses none of the writer's state, so a tree can be made first and handed to begin later. The
// result holds the parser and the root together.
std::shared_ptr<AiMarkdownDocumentWriter::Tree> AiMarkdownDocumentWriter::parse(const QString &markdown,
                                                                                const AiMarkdownExtensionSet &extensions)
{
    markdownEnsureExtensions();
    auto tree = std::make_shared<Tree>();
    // Without CMARK_OPT_UNSAFE; the tree is drawn here, so raw HTML is only
    // ever text.
    tree->parser.reset(cmark_parser_new(CMARK_OPT_DEFAULT));
    // Extensions have to be attached before any text is fed to the parser. A name cmark does not
    // know is skipped, and its syntax then stays ordinary text.
    for (const QString &name : std::as_const(extensions.syntaxExtensions)) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name.toLatin1().constData()))
            cmark_parser_attach_syntax_extension(tree->parser.get(), extension);
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(tree->parser.get(), utf8.constData(), size_t(utf8.size()));
    tree->root.reset(cmark_parser_finish(tree->parser.get()));
    return tree;
}

void AiMarkdownDocumentWriter::begin(const QString &markdown) { begin(parse(markdown, m_extensions)); }

void AiMarkdownDocumentWriter::begin(std::shared_ptr<Tree> tree)
{
    // The iterator points into the old tree, so it goes before the tree is replaced. With no tree
    // or no root it stays null, and writeSome then reports that it is done at once.
    m_iter.reset();
    m_tree = std::move(tree);
    if (m_tree && m_tree->root)
        m_iter.reset(cmark_iter_new(m_tree->root.get()));
    // Steps keep to their budget unless write() asks for everything.
    m_budget = Budget{};
}

// Writes one step and returns true once the tree is used up. The budget is tested after a whole
// node, so a long code block or a table can take a step past its limit; the next step starts at
// the following node.
bool AiMarkdownDocumentWriter::writeSome(const Budget &budget)
{
    if (!m_iter)
        return true;
    // An empty m_budget means write() asked for everything, and the argument must not bring a
    // limit back.
    if (m_budget)
        m_budget = budget;
    m_stepUnits = 0;
    m_stepBlocks = 0;
    // The node this text came from has already been passed by the iterator, so the rest has to go
    // out before the next event. If it is longer than this step's room as well, it is cut again
    // and the step ends without visiting a node.
    if (!m_carryText.isEmpty()) {
        const QString text = std::exchange(m_carryText, QString());
        insertBounded(text, m_carryFormat);
        if (!m_carryText.isEmpty()) {
            endStep();
            return false;
        }
    }
    for (cmark_event_type event = cmark_iter_next(m_iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(m_iter.get())) {
        // Leaf nodes such as text, code and thematic breaks produce an enter event and no exit,
        // which is why their cases in visit do not look at the direction.
        visit(cmark_iter_get_node(m_iter.get()), event == CMARK_EVENT_ENTER);
        // Between nodes only, and never inside a table, whose cells one
        // document holds; pending text may still join a shortcode.
        if (!m_carryText.isEmpty() || (stepFull() && m_pendingText.isEmpty() && !m_table)) {
            endStep();
            return false;
        }
    }
    endRun();
    // The iterator is released before the tree it walks. Its null value also makes a further call
    // to writeSome return true straight away.
    m_iter.reset();
    m_tree.reset();
    return true;
}

bool AiMarkdownDocumentWriter::stepFull() const
{
    // Either limit is enough to end the step: units count the UTF-16 code units inserted, blocks
    // count the blocks started plus the cells of tables.
    return m_budget && (m_stepUnits >= m_budget->units || m_stepBlocks >= m_budget->blocks);
}

void AiMarkdownDocumentWriter::endStep()
{
    if (m_document && m_openBlocks > 0) {
        // The rest of the paragraph goes on right below, without the room
        // above it or the marker's hanging indent.
        QTextBlockFormat continuation = m_cursor.blockFormat();
        continuation.setTopMargin(0);
        continuation.setTextIndent(0);
        m_continuation = continuation;
    }
    // Comes last because it drops the cursor, whose block format is read just above.
    endRun();
}

void AiMarkdownDocumentWriter::visit(cmark_node *node, bool entering)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_DOCUMENT:
    case CMARK_NODE_CUSTOM_BLOCK:
        return;
    case CMARK_NODE_BLOCK_QUOTE:
        entering ? pushContainer(node, Kind::quote) : popContainer();
        return;
    case CMARK_NODE_LIST:
        entering ? pushContainer(node, Kind::list) : popContainer();
        return;
    case CMARK_NODE_ITEM:
        if (entering) {
            // An item that opens with a list shows its own marker first.
            emitPendingMarkers(false);
            pushContainer(node, Kind::item);
        } else {
            popContainer();
        }
        return;
    case CMARK_NODE_PARAGRAPH:
        // Inside a table the cell already owns the block and its format; starting another block
        // would break the cell up.
        if (m_table)
            return;
        entering ? beginBlock(BlockKind::paragraph) : flushText();
        m_openBlocks += entering ? 1 : -1;
        return;
    case CMARK_NODE_HEADING:
        entering ? beginBlock(BlockKind::heading, cmark_node_get_heading_level(node)) : flushText();
        m_openBlocks += entering ? 1 : -1;
        return;
    case CMARK_NODE_CODE_BLOCK:
        codeBlock(node);
        return;
    case CMARK_NODE_HTML_BLOCK:
        htmlBlock(node);
        return;
    case CMARK_NODE_THEMATIC_BREAK:
        thematicBreak();
        return;
    case CMARK_NODE_TEXT:
        // Text is collected, not inserted, so neighbouring nodes can be joined. Whatever changes
        // the format or the block has to flush first, or this text would come out with the wrong
        // format or in the wrong place.
        m_pendingText += markdownLiteral(node);
        return;
    case CMARK_NODE_SOFTBREAK:
        m_pendingText += QLatin1Char(' ');
        return;
    case CMARK_NODE_LINEBREAK:
        // A line separator breaks the line inside the same block, so the hard break brings no
        // paragraph margin and no second marker.
        m_pendingText += QChar(QChar::LineSeparator);
        return;
    case CMARK_NODE_CODE:
        // Text before the code goes out first, in its own format. The code itself is inserted
        // directly and so does not pass the shortcode replacement in flushText.
        flushText();
        insert(markdownLiteral(node), codeFormat(m_formats.empty() ? baseFormat(BlockKind::paragraph, 0)
                                                                   : m_formats.back()));
        return;
    case CMARK_NODE_HTML_INLINE:
        // Raw HTML is shown as written, and no shortcode inside it is read.
        flushText();
        insert(markdownLiteral(node), m_formats.empty() ? baseFormat(BlockKind::paragraph, 0) : m_formats.back());
        return;
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE: {
        if (!entering) {
            popFormat();
            return;
        }
        // Starting from the innermost open format lets styles add up: strong inside emphasis comes
        // out bold and italic. The fallback serves inlines met before any block has set a format.
        QTextCharFormat format = m_formats.empty() ? baseFormat(BlockKind::paragraph, 0) : m_formats.back();
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_EMPH) {
            format.setFontItalic(true);
        } else if (type == CMARK_NODE_STRONG) {
            format.setFontWeight(m_style.strongWeight);
        } else if (type == CMARK_NODE_LINK) {
            const char *url = cmark_node_get_url(node);
            format.setAnchor(true);
            format.setAnchorHref(url ? QString::fromUtf8(url) : QString());
            format.setForeground(m_style.linkColor);
            format.setFontUnderline(true);
            format.setUnderlineColor(m_style.linkColor);
        }
        // An image shows its alt text (its children) and loads nothing.
        pushFormat(format);
        return;
    }
    default:
        break;
    }
    const QString type = markdownTypeName(node);
    if (type == QLatin1String("strikethrough")) {
        if (!entering) {
            popFormat();
            return;
        }
        QTextCharFormat format = m_formats.empty() ? baseFormat(BlockKind::paragraph, 0) : m_formats.back();
        format.setFontStrikeOut(true);
        pushFormat(format);
    } else if (type == QLatin1String("table")) {
        entering ? beginTable(node) : endTable();
    } else if (type == QLatin1String("table_row") || type == QLatin1String("table_header")) {
        if (entering) {
            // beginTable leaves m_row at -1, so the header row becomes row 0 and the first body
            // row becomes row 1.
            ++m_row;
            m_column = 0;
            m_headerRow = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
        }
    } else if (type == QLatin1String("table_cell")) {
        if (entering) {
            beginCell();
        } else {
            // The cell's text has to be written while the cursor is still in this cell; the column
            // moves on afterwards.
            flushText();
            ++m_column;
        }
    } else if (!entering || cmark_node_first_child(node) == nullptr) {
        // An inline of an extension this renderer does not know: its text.
        m_pendingText += markdownLiteral(node);
    }
}

// Opens a quote, list or item. A container copies its parent's running totals and adds its own, so
// a block needs just the top of the stack to find its indent and its quote rules.
void AiMarkdownDocumentWriter::pushContainer(cmark_node *node, Kind kind)
{
    flushText();
    Container container;
    container.kind = kind;
    if (!m_containers.empty()) {
        const Container &parent = m_containers.back();
        container.indent = parent.indent;
        container.rules = parent.rules;
        container.visualLevels = parent.visualLevels;
        container.listDepth = parent.listDepth;
    }
    // Quotes and items count towards the limit, lists do not. Past it the indent stops growing,
    // but quote depth, list depth and markers are still kept up.
    const bool indents = container.visualLevels < kMarkdownMaxVisualLevels;
    if (kind == Kind::quote) {
        ++m_quoteDepth;
        if (indents) {
            // The rule stands at the indent from before this quote's own is added. With a
            // quoteIndent of 16, two nested quotes at the margin give rules at 0 and 16 and text
            // at 32.
            container.rules.append(container.indent);
            container.indent += m_style.quoteIndent;
            ++container.visualLevels;
        }
    } else if (kind == Kind::list) {
        ++container.listDepth;
        container.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        container.tight = cmark_node_get_list_tight(node) != 0;
        // The list hands out the numbers: a list starting at 3 labels its items "3." and "4.",
        // because each item reads nextNumber and then advances it.
        container.nextNumber = cmark_node_get_list_start(node);
    } else {
        // An item's parent is its list.
        Container *list = !m_containers.empty() && m_containers.back().kind == Kind::list ? &m_containers.back()
                                                                                          : nullptr;
        // A task item has the ordinary item node type and differs by its type name. The test comes
        // first, so in a numbered list the checkbox takes the place of the number.
        if (markdownTypeName(node) == QLatin1String("tasklist"))
            container.marker = cmark_gfm_extensions_get_tasklist_item_checked(node) ? QStringLiteral("☑")
                                                                                     : QStringLiteral("☐");
        else if (list && list->ordered)
            container.marker = QString::number(list->nextNumber) + QLatin1Char('.');
        else
            container.marker = markdownBullet(std::max(0, container.listDepth - 1));
        if (list)
            ++list->nextNumber;
        container.marker += QLatin1Char(' ');
        const QTextCharFormat base = baseFormat(BlockKind::paragraph, 0);
        container.markerWidth = QFontMetricsF(base.font()).horizontalAdvance(container.marker);
        if (indents) {
            // The indent is widened for markers broader than listIndent. With listIndent 20 and a
            // marker 27.3 wide the text moves in by 28, leaving room for the marker to hang to its
            // left.
            container.indent += std::max(m_style.listIndent, std::ceil(container.markerWidth));
            ++container.visualLevels;
        }
        // This container has not been pushed yet, so the current size is the index it is about to
        // get.
        if (m_firstUnmarked == kNoUnmarkedItem)
            m_firstUnmarked = m_containers.size();
    }
    m_containers.push_back(std::move(container));
}

void AiMarkdownDocumentWriter::popContainer()
{
    // Pending text belongs to the container being closed, so it is written before the indent and
    // quote depth change.
    flushText();
    if (m_containers.empty())
        return;
    const Container &top = m_containers.back();
    if (top.kind == Kind::quote)
        --m_quoteDepth;
    m_containers.pop_back();
    // Keeps m_firstUnmarked from naming an entry that has just left the stack.
    if (m_firstUnmarked != kNoUnmarkedItem && m_firstUnmarked >= m_containers.size())
        m_firstUnmarked = kNoUnmarkedItem;
}

// Writes the markers of open items that have none yet. With inlineForNextBlock, an item on top of
// the stack is left for beginBlock, which puts the marker in the same line as the text.
void AiMarkdownDocumentWriter::emitPendingMarkers(bool inlineForNextBlock)
{
    if (m_firstUnmarked == kNoUnmarkedItem)
        return;
    // The innermost item may take its marker into the block that follows.
    // The walk starts at the outermost item still waiting: starting at the
    // outermost container would cost the depth for every block.
    const size_t last = m_containers.size();
    for (size_t i = m_firstUnmarked; i < last; ++i) {
        Container &item = m_containers[i];
        if (item.kind != Kind::item || item.marked)
            continue;
        // An item holding a paragraph is the last container and waits for it. For an item that
        // opens with a quote, the quote is last, so the item's marker gets a block of its own.
        if (inlineForNextBlock && i + 1 == last) {
            m_firstUnmarked = i;
            return;
        }
        markerBlock(item);
    }
    m_firstUnmarked = kNoUnmarkedItem;
}

void AiMarkdownDocumentWriter::markerBlock(Container &item)
{
    const QTextCharFormat chars = baseFormat(BlockKind::paragraph, 0);
    QTextBlockFormat block = blockFormatFor(BlockKind::paragraph, 0, chars);
    // blockFormatFor used the innermost container's indent, but the item may lie further out, with
    // a quote inside it, so its own indent is put back.
    block.setLeftMargin(item.indent);
    block.setTextIndent(-item.markerWidth);
    startBlock(block, chars);
    insert(item.marker, chars);
    item.marked = true;
}

// Turns a line height given as a multiple of the font size into a percentage of the font's natural
// height. Size 14 with line height 1.5 asks for 21; with a natural height of 17.5 that is 120%.
// Results below 100 are raised to 100, and a font reporting no height gets 100 instead of a
// division by zero.
double AiMarkdownDocumentWriter::lineHeightPercent(const QTextCharFormat &format, double size, double lineHeight) const
{
    const double natural = QFontMetricsF(format.font()).height();
    if (natural <= 0)
        return 100;
    return std::max(100.0, 100.0 * lineHeight * size / natural);
}

// Gives the room above the next block, and is more than a getter: past the first block of a
// document it marks the innermost list as started. Call it once for a block, before startBlock
// clears m_firstInDocument.
double AiMarkdownDocumentWriter::topSpacing()
{
    if (m_firstInDocument)
        return 0;
    bool innermost = true;
    bool firstOfInnermost = false;
    for (auto it = m_containers.rbegin(); it != m_containers.rend(); ++it) {
        if (it->kind != Kind::list)
            continue;
        if (innermost) {
            innermost = false;
            firstOfInnermost = !it->started;
            it->started = true;
            if (!it->tight)
                break;
            // For a tight list that follows a paragraph, the first item goes on to look at the
            // lists outside and the second stops here with 4. A loose innermost list has already
            // left the loop for the paragraph spacing.
            if (!firstOfInnermost)
                return kMarkdownTightSpacing;
            continue;
        }
        // A tight list nested in a tight list opens as tightly.
        if (it->tight)
            return kMarkdownTightSpacing;
        break;
    }
    return m_style.paragraphSpacing;
}

TextStyleSpec AiMarkdownDocumentWriter::headingStyle(int level) const
{
    if (level <= 1)
        return m_style.h1;
    if (level == 2)
        return m_style.h2;
    if (level == 3)
        return m_style.h3;
    // Levels 4 to 6 share one style, which falls back to that of level 3 when h4 is not set.
    return m_style.h4.value_or(m_style.h3);
}

QTextCharFormat AiMarkdownDocumentWriter::baseFormat(BlockKind kind, int headingLevel) const
{
    const TextStyleSpec textStyle = kind == BlockKind::heading ? headingStyle(headingLevel) : m_style.body;
    QTextCharFormat format;
    format.setFont(textStyle.font());
    // The colour is the style's own, else the body's, else white. Inside a quote the quote colour
    // replaces it, for headings as well.
    QColor color = textStyle.color.value_or(m_style.body.color.value_or(QColor(Qt::white)));
    if (m_quoteDepth > 0)
        color = m_style.quoteText;
    format.setForeground(color);
    return format;
}

// Copies the surrounding format, so a link keeps its target and colour around code. The size is
// derived from the body, so code in a heading does not grow with the heading.
QTextCharFormat AiMarkdownDocumentWriter::codeFormat(const QTextCharFormat &from) const
{
    QTextCharFormat format = from;
    QFont font = orvaneFont(m_style.body.size * m_style.codeScale, from.fontWeight(), m_style.codeFamily);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    format.setFont(font);
    // setFont has overwritten the font properties copied from the surrounding text, so italic,
    // strikeout and underline are set again.
    format.setFontItalic(from.fontItalic());
    format.setFontStrikeOut(from.fontStrikeOut());
    format.setFontUnderline(from.fontUnderline());
    format.setBackground(m_style.inlineCodeBackground);
    return format;
}

QTextBlockFormat AiMarkdownDocumentWriter::blockFormatFor(BlockKind kind, int headingLevel, const QTextCharFormat &chars)
{
    QTextBlockFormat block;
    const Container *top = m_containers.empty() ? nullptr : &m_containers.back();
    block.setLeftMargin(top ? top->indent : 0);
    block.setTopMargin(topSpacing());
    if (top && !top->rules.isEmpty()) {
        block.setProperty(OrvaneRichTextView::RulesProperty, top->rules);
        block.setProperty(OrvaneRichTextView::RuleColorProperty, m_style.quoteRule);
    }
    const TextStyleSpec textStyle = kind == BlockKind::heading ? headingStyle(headingLevel) : m_style.body;
    block.setLineHeight(lineHeightPercent(chars, textStyle.size, textStyle.lineHeight.value_or(1.0)),
                        QTextBlockFormat::ProportionalHeight);
    // These values replace the margins set above, including the zero that a document's first block
    // gets from topSpacing.
    if (kind == BlockKind::heading && headingLevel == 3) {
        if (m_style.h3SpaceAbove)
            block.setTopMargin(*m_style.h3SpaceAbove);
        if (m_style.h3SpaceBelow)
            block.setBottomMargin(*m_style.h3SpaceBelow);
    }
    return block;
}

// Opens a document when text or a block first needs one, so a run that writes nothing asks the
// output for none. A new document already has one empty block, and m_reuseBlock tells startBlock
// to take that block over instead of leaving a blank line above.
void AiMarkdownDocumentWriter::ensureDocument()
{
    if (m_document)
        return;
    m_document = m_output.newDocument();
    m_cursor = QTextCursor(m_document);
    // Outside an edit block the document lays out the block it changed
    // after every insertion, so a paragraph of many runs would cost the
    // number of runs times its length. The document is laid out once, when
    // the run ends.
    m_cursor.beginEditBlock();
    m_reuseBlock = true;
    m_firstInDocument = true;
    m_continuesBlock = m_continuation.has_value();
    if (m_continuation) {
        m_cursor.setBlockFormat(*m_continuation);
        // The format stack is kept when a document ends, so its first entry is still the base
        // format of the block being continued.
        m_cursor.setBlockCharFormat(m_formats.empty() ? baseFormat(BlockKind::paragraph, 0) : m_formats.front());
        m_continuation.reset();
        m_reuseBlock = false;
        m_firstInDocument = false;
    }
}

void AiMarkdownDocumentWriter::collapseCurrentBlock()
{
    QTextBlockFormat collapsed;
    collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
    m_cursor.setBlockFormat(collapsed);
}

void AiMarkdownDocumentWriter::endRun()
{
    // Pending text belongs to this document and has to be in it before the edit block closes and
    // the pointer is dropped.
    flushText();
    if (m_document)
        QTextCursor(m_document).endEditBlock();
    m_document = nullptr;
    m_cursor = QTextCursor();
}

// Starts a block and resets the format stack to the block's own format. Carried text is written
// first, while the cursor still stands in the block that text belongs to.
void AiMarkdownDocumentWriter::startBlock(const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    drainCarry();
    ++m_stepBlocks;
    ensureDocument();
    if (m_reuseBlock) {
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(chars);
        m_reuseBlock = false;
    } else {
        m_cursor.insertBlock(block, chars);
    }
    m_firstInDocument = false;
    m_formats = {chars};
}

void AiMarkdownDocumentWriter::beginBlock(BlockKind kind, int headingLevel)
{
    flushText();
    emitPendingMarkers(true);
    // The document has to exist before the format is worked out: a new one sets m_firstInDocument,
    // which topSpacing reads through blockFormatFor.
    ensureDocument();
    const QTextCharFormat chars = baseFormat(kind, headingLevel);
    QTextBlockFormat block = blockFormatFor(kind, headingLevel, chars);
    Container *item = m_containers.empty() ? nullptr : &m_containers.back();
    const bool marks = item && item->kind == Kind::item && !item->marked;
    // The first line is pulled back by the marker's width, so the text after the marker lines up
    // with the wrapped lines below it.
    if (marks)
        block.setTextIndent(-item->markerWidth);
    startBlock(block, chars);
    if (marks) {
        // The marker takes the body format, so an item that opens with a heading does not get an
        // oversized bullet. Within a quote the quote colour takes precedence over bulletColor.
        QTextCharFormat marker = baseFormat(BlockKind::paragraph, 0);
        if (m_style.bulletColor && m_quoteDepth == 0)
            marker.setForeground(*m_style.bulletColor);
        insert(item->marker, marker);
        item->marked = true;
        // The items around it were marked just above.
        if (m_firstUnmarked + 1 == m_containers.size())
            m_firstUnmarked = kNoUnmarkedItem;
    }
}

// Offers the code block to the builder registered for "pre" and returns false when there is no
// builder or no widget, which leaves codeBlock to draw it as text.
bool AiMarkdownDocumentWriter::buildPre(cmark_node *node)
{
    const std::shared_ptr<AiMarkdownElementBuilder> builder = m_builders.value(QStringLiteral("pre"));
    if (!builder)
        return false;
    AiMarkdownElement code;
    code.tag = QStringLiteral("code");
    const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
    // Just the first word of the fence info names the language: "dart title=x" gives the class
    // "language-dart". Without any info the attribute is left out.
    const QString tag = info.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!tag.isEmpty())
        code.attributes.insert(QStringLiteral("class"), QStringLiteral("language-") + tag);
    code.children.push_back(AiMarkdownElement::textNode(markdownLiteral(node)));
    AiMarkdownElement pre;
    pre.tag = QStringLiteral("pre");
    pre.children.push_back(std::move(code));
    QWidget *view = builder->visitElementAfterWithContext(pre, m_output.widgetParent);
    if (!view)
        return false;
    // Done after the builder has delivered, so a refusal leaves the open document as it was.
    // Carried text goes in before the document closes, and text after the widget starts a new one.
    drainCarry();
    endRun();
    m_output.addWidget(view);
    return true;
}

void AiMarkdownDocumentWriter::codeBlock(cmark_node *node)
{
    flushText();
    if (buildPre(node))
        return;
    emitPendingMarkers(false);
    ensureDocument();
    QString literal = markdownLiteral(node);
    // cmark ends the literal with a newline. Kept, it would add an empty line to the box: "a\nb\n"
    // should give two lines, not three.
    if (literal.endsWith(QLatin1Char('\n')))
        literal.chop(1);
    const QStringList lines = literal.split(QLatin1Char('\n'));
    const QTextCharFormat base = baseFormat(BlockKind::paragraph, 0);
    QTextCharFormat chars = codeFormat(base);
    // The box colour is set on the blocks, so the background of inline code is taken off the
    // characters.
    chars.clearBackground();
    chars.setForeground(m_style.codeBlockText);
    const double pad = m_style.codeBlockPadding;
    const Container *top = m_containers.empty() ? nullptr : &m_containers.back();
    const double indent = top ? top->indent : 0;
    // Every line is a block of its own; the shared number marks them as one box and sets them
    // apart from the next code block.
    const int group = ++m_boxCount;
    // Asked for once, ahead of the loop: topSpacing changes the list's state, and starting the
    // first line already clears m_firstInDocument.
    const double spacing = topSpacing();
    const double percent = lineHeightPercent(chars, m_style.body.size * m_style.codeScale, m_style.codeLineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextBlockFormat block;
        block.setLeftMargin(indent + pad);
        block.setRightMargin(pad);
        // The outer spacing goes above the first line and the padding at both ends. A block with a
        // single line, an empty one included, gets both.
        block.setTopMargin(i == 0 ? spacing + pad : 0);
        block.setBottomMargin(i + 1 == lines.size() ? pad : 0);
        block.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
        block.setProperty(OrvaneRichTextView::BoxGroupProperty, group);
        block.setProperty(OrvaneRichTextView::BoxColorProperty, m_style.codeBlockBackground);
        block.setProperty(OrvaneRichTextView::BoxRadiusProperty, m_style.codeBlockRadius);
        block.setProperty(OrvaneRichTextView::BoxLeftProperty, indent);
        block.setProperty(OrvaneRichTextView::BoxPaddingProperty, pad);
        if (top && !top->rules.isEmpty()) {
            block.setProperty(OrvaneRichTextView::RulesProperty, top->rules);
            block.setProperty(OrvaneRichTextView::RuleColorProperty, m_style.quoteRule);
        }
        startBlock(block, chars);
        insert(lines.at(i), chars);
    }
}

void AiMarkdownDocumentWriter::htmlBlock(cmark_node *node)
{
    flushText();
    beginBlock(BlockKind::html);
    QString literal = markdownLiteral(node);
    while (literal.endsWith(QLatin1Char('\n')))
        literal.chop(1);
    // beginBlock has just set the format stack, so back() is valid here.
    insert(literal, m_formats.back());
}

void AiMarkdownDocumentWriter::thematicBreak()
{
    flushText();
    emitPendingMarkers(false);
    ensureDocument();
    // The rule is an empty block whose properties ask for the line. No text is inserted, and the
    // following block is added below it.
    const QTextCharFormat chars = baseFormat(BlockKind::paragraph, 0);
    QTextBlockFormat block = blockFormatFor(BlockKind::rule, 0, chars);
    block.setProperty(OrvaneRichTextView::HorizontalRuleProperty, true);
    block.setProperty(OrvaneRichTextView::RuleColorProperty, m_style.ruleColor);
    startBlock(block, chars);
}

// Sizes the table before creating it, since the cells are filled in later events. An empty table
// returns early with m_table left null, which endTable accepts.
void AiMarkdownDocumentWriter::beginTable(cmark_node *node)
{
    flushText();
    emitPendingMarkers(false);
    int rows = 0;
    int columns = int(cmark_gfm_extensions_get_table_columns(node));
    for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
        ++rows;
        int cells = 0;
        for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
            ++cells;
        // The widest row decides, so no cell of the tree falls outside the table even if a row had
        // more cells than the declared columns. Columns without a declared alignment stay left
        // aligned.
        columns = std::max(columns, cells);
    }
    m_row = -1;
    m_column = 0;
    m_cellValid = false;
    if (rows == 0 || columns == 0)
        return;
    m_columnAlignments.assign(size_t(columns), Qt::AlignLeft);
    if (const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node)) {
        const int known = int(cmark_gfm_extensions_get_table_columns(node));
        for (int c = 0; c < std::min(known, columns); ++c) {
            if (alignments[c] == 'c')
                m_columnAlignments[size_t(c)] = Qt::AlignHCenter;
            else if (alignments[c] == 'r')
                m_columnAlignments[size_t(c)] = Qt::AlignRight;
        }
    }
    // Carried text comes before the table in the source, so it has to be inserted before the
    // cursor moves on.
    drainCarry();
    ensureDocument();
    // A table cannot take the place of the block it is inserted at.
    if (m_reuseBlock)
        collapseCurrentBlock();
    const Container *top = m_containers.empty() ? nullptr : &m_containers.back();
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderBrush(m_style.tableRule);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(m_style.tableCellPadding);
    format.setLeftMargin(top ? top->indent : 0);
    format.setTopMargin(topSpacing());
    format.setAlignment(Qt::AlignLeft);
    // No width: each column is as wide as its content.
    m_table = m_cursor.insertTable(rows, columns, format);
    // Each cell is a block of the step.
    m_stepBlocks += rows * columns;
    m_reuseBlock = false;
    m_firstInDocument = false;
}

void AiMarkdownDocumentWriter::beginCell()
{
    flushText();
    // Stays false when the cell has no place in the table, and insert then drops its text instead
    // of adding it to the previous cell.
    m_cellValid = false;
    if (!m_table || m_row < 0 || m_row >= m_table->rows() || m_column >= m_table->columns())
        return;
    m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    QTextCharFormat chars = baseFormat(BlockKind::paragraph, 0);
    if (m_headerRow)
        chars.setFontWeight(m_style.strongWeight);
    QTextBlockFormat block;
    block.setAlignment(m_columnAlignments[size_t(m_column)]);
    block.setLineHeight(lineHeightPercent(chars, m_style.body.size, m_style.body.lineHeight.value_or(1.0)),
                        QTextBlockFormat::ProportionalHeight);
    m_cursor.setBlockFormat(block);
    m_cursor.setBlockCharFormat(chars);
    m_formats = {chars};
    m_cellValid = true;
}

void AiMarkdownDocumentWriter::endTable()
{
    flushText();
    if (!m_table)
        return;
    // Cleared before the step check in writeSome runs, so a step filled by the table can end right
    // after it.
    m_table = nullptr;
    m_cellValid = false;
    // The document keeps an empty block after a table. Given the next
    // block's formats it would lose its top margin to the table; collapsed,
    // it takes no room and the next block follows it.
    m_cursor.movePosition(QTextCursor::End);
    collapseCurrentBlock();
    m_reuseBlock = false;
}

void AiMarkdownDocumentWriter::pushFormat(const QTextCharFormat &format)
{
    // Text gathered so far belongs to the outer format and is written before the new one goes on
    // top.
    flushText();
    m_formats.push_back(format);
}

void AiMarkdownDocumentWriter::popFormat()
{
    flushText();
    // The bottom entry is the block's own format and stays, so text after the last closed span
    // still has one.
    if (m_formats.size() > 1)
        m_formats.pop_back();
}

void AiMarkdownDocumentWriter::flushText()
{
    if (m_pendingText.isEmpty())
        return;
    // The member is emptied before the text is processed, so a later flush cannot write it a
    // second time.
    QString text = std::exchange(m_pendingText, QString());
    // Neighbouring text nodes are joined first: cmark splits a run such as
    // ":sweat_smile:" at the underscore.
    if (m_extensions.emojiShortcodes)
        text = AiEmojiShortcodes::replaceShortcodes(text);
    insertBounded(text, m_formats.empty() ? baseFormat(BlockKind::paragraph, 0) : m_formats.back());
}

void AiMarkdownDocumentWriter::insertBounded(const QString &text, const QTextCharFormat &format)
{
    // The room can be zero or negative after an insertion that was not cut. The cut is then 0,
    // nothing is written and the whole text is carried.
    const qsizetype room = m_budget ? m_budget->units - m_stepUnits : text.size();
    if (m_table || text.size() <= room) {
        insert(text, format);
        return;
    }
    // A run longer than the step has room for is cut at a space near the
    // end of the room (else at its end, between two characters); the rest
    // waits for the next step.
    qsizetype cut = std::max<qsizetype>(room, 0);
    const qsizetype space = cut > 0 ? text.lastIndexOf(QLatin1Char(' '), cut - 1) : -1;
    // With room for 100 and the last space at 80 the cut falls at 81, so the space stays with the
    // first part. A space at 30 would waste most of the room, so the cut stays at 100.
    if (space >= cut / 2)
        cut = space + 1;
    // A character outside the basic plane takes two code units; stepping back by one keeps the
    // pair whole for the next part.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut;
    insert(text.left(cut), format);
    m_carryText = text.sliced(cut);
    m_carryFormat = format;
}

void AiMarkdownDocumentWriter::drainCarry()
{
    // Whatever comes next must follow the carried rest.
    if (m_carryText.isEmpty())
        return;
    // Emptied before the call because insert calls drainCarry itself; with the text still in place
    // the two would call each other without end. The rest is written whole, whatever the budget.
    const QString text = std::exchange(m_carryText, QString());
    insert(text, m_carryFormat);
}

void AiMarkdownDocumentWriter::insert(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    if (m_table && !m_cellValid)
        return;
    // Text cut earlier in this step comes first in the source. A code span right after a cut
    // paragraph run would otherwise appear ahead of the end of that run.
    drainCarry();
    m_stepUnits += text.size();
    ensureDocument();
    OrvaneRichTextView::insertText(m_cursor, text, format);
}

} // namespace orvane
