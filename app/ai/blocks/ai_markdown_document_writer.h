#pragma once

#include "app/ai/blocks/ai_markdown_element_builder.h"
#include "app/ai/blocks/ai_markdown_extension_set.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct cmark_node;
struct cmark_parser;
struct cmark_iter;
class QTextDocument;
class QTextTable;
class QWidget;

namespace orvane {

// Parses GitHub Flavored Markdown with cmark-gfm (raw HTML is never
// honoured) and writes its node tree into rich text documents through
// QTextCursor: every text, raw HTML included, goes in as text, and images
// become their alt text, so nothing is loaded. The walk is iterative and
// nesting is flattened into indentation, so no depth of quotes or lists
// exhausts the stack. A registered builder may draw an element as a view of
// its own; the blocks before and after it then go into separate documents.
class AiMarkdownDocumentWriter {
public:
    struct Output {
        // A fresh document for the next run of ordinary blocks.
        std::function<QTextDocument *()> newDocument;
        // A builder's view, placed after the documents so far.
        std::function<void(QWidget *)> addWidget;
        // The parent builders give their views.
        QWidget *widgetParent = nullptr;
    };

    // How much one step writes: it stops once its document holds this many
    // UTF-16 units or blocks (a table is finished first), so that laying
    // out what one step wrote stays short whatever the reply holds.
    struct Budget {
        qsizetype units = 4096;
        int blocks = 128;
    };

private:
    struct CmarkFree {
        void operator()(cmark_parser *parser) const;
        void operator()(cmark_node *node) const;
        void operator()(cmark_iter *iter) const;
    };

public:
    // A markdown text parsed apart from its writing, so that the parse of a
    // long reply can run on a worker (it touches no Qt object). One writer
    // reads it, once; until then no other thread may touch it.
    struct Tree {
        std::unique_ptr<cmark_parser, CmarkFree> parser;
        std::unique_ptr<cmark_node, CmarkFree> root;
    };
    static std::shared_ptr<Tree> parse(const QString &markdown, const AiMarkdownExtensionSet &extensions);

    AiMarkdownDocumentWriter(const AiMarkdownStyleSheet &style, const AiMarkdownExtensionSet &extensions,
                             const AiMarkdownBuilderMap &builders, Output output);
    ~AiMarkdownDocumentWriter();

    // Everything at once, into as many documents as builders' views ask.
    void write(const QString &markdown);
    // Parses the markdown (or takes the tree parsed from it with this
    // writer's extensions); each writeSome then writes one step into a
    // document of its own and tells whether everything is written.
    void begin(const QString &markdown);
    void begin(std::shared_ptr<Tree> tree);
    bool writeSome(const Budget &budget);
    // Whether the document begun last goes on with a paragraph the one
    // before it holds the start of (it then stands right below it).
    bool continuesBlock() const { return m_continuesBlock; }

private:
    enum class Kind { quote, list, item };
    struct Container {
        Kind kind;
        // Where the content starts, and the x of each quote rule to its left.
        double indent = 0;
        QVariantList rules;
        int visualLevels = 0;
        int listDepth = 0;
        // Lists.
        bool ordered = false;
        bool tight = false;
        bool started = false;
        int nextNumber = 1;
        // Items.
        QString marker;
        double markerWidth = 0;
        bool marked = false;
    };
    enum class BlockKind { paragraph, heading, code, html, rule };

    void visit(cmark_node *node, bool entering);
    void pushContainer(cmark_node *node, Kind kind);
    void popContainer();
    void beginBlock(BlockKind kind, int headingLevel = 0);
    void emitPendingMarkers(bool inlineForNextBlock);
    void markerBlock(Container &item);
    QTextBlockFormat blockFormatFor(BlockKind kind, int headingLevel, const QTextCharFormat &chars);
    TextStyleSpec headingStyle(int level) const;
    QTextCharFormat baseFormat(BlockKind kind, int headingLevel) const;
    QTextCharFormat codeFormat(const QTextCharFormat &from) const;
    void startBlock(const QTextBlockFormat &block, const QTextCharFormat &chars);
    void ensureDocument();
    void endRun();
    void collapseCurrentBlock();
    void codeBlock(cmark_node *node);
    bool buildPre(cmark_node *node);
    void htmlBlock(cmark_node *node);
    void thematicBreak();
    void beginTable(cmark_node *node);
    void beginCell();
    void endTable();
    void pushFormat(const QTextCharFormat &format);
    void popFormat();
    void flushText();
    void insert(const QString &text, const QTextCharFormat &format);
    void insertBounded(const QString &text, const QTextCharFormat &format);
    bool stepFull() const;
    void endStep();
    void drainCarry();
    double lineHeightPercent(const QTextCharFormat &format, double size, double lineHeight) const;
    double topSpacing();

    AiMarkdownStyleSheet m_style;
    AiMarkdownExtensionSet m_extensions;
    AiMarkdownBuilderMap m_builders;
    Output m_output;

    QTextDocument *m_document = nullptr;
    QTextCursor m_cursor;
    // The document's current block is empty and takes the next block's
    // formats (a new document).
    bool m_reuseBlock = false;
    bool m_firstInDocument = true;
    std::vector<Container> m_containers;
    int m_quoteDepth = 0;
    // The outermost item whose marker is not written yet; no item before it
    // waits for one.
    static constexpr size_t kNoUnmarkedItem = size_t(-1);
    size_t m_firstUnmarked = kNoUnmarkedItem;
    int m_boxCount = 0;
    std::vector<QTextCharFormat> m_formats;
    QString m_pendingText;

    std::shared_ptr<Tree> m_tree;
    std::unique_ptr<cmark_iter, CmarkFree> m_iter;
    // The step's budget; none while everything is written at once.
    std::optional<Budget> m_budget;
    qsizetype m_stepUnits = 0;
    int m_stepBlocks = 0;
    // Inside a paragraph or heading: a step that ends there leaves the rest
    // of it to a continuation block.
    int m_openBlocks = 0;
    std::optional<QTextBlockFormat> m_continuation;
    bool m_continuesBlock = false;
    // The rest of a text run longer than what a step had left.
    QString m_carryText;
    QTextCharFormat m_carryFormat;

    QTextTable *m_table = nullptr;
    std::vector<Qt::Alignment> m_columnAlignments;
    int m_row = -1;
    int m_column = 0;
    bool m_headerRow = false;
    bool m_cellValid = false;
};

} // namespace orvane
