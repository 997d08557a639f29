#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvane {

// One fenced block of an assistant message. Offsets are UTF-16 units into
// the message text; `end` is past the closing backticks, or the text's end
// for an open block.
struct AiMarkupBlock {
    qsizetype start = 0;
    qsizetype bodyStart = 0;
    qsizetype bodyEnd = 0;
    qsizetype end = 0;
    bool closed = false;
    QString tag;
    // The rest of the opener line after the tag (attributes), untrimmed.
    QString info;

    QString body(const QString &text) const { return text.mid(bodyStart, bodyEnd - bodyStart); }
    friend bool operator==(const AiMarkupBlock &, const AiMarkupBlock &) = default;
};

// Linear readers of the fenced-block grammar. A block opens with three
// backticks directly followed by its tag and closes at the next three
// backticks anywhere, mid-line too. Each reader visits every position of the
// text a bounded number of times, so openers that never close cost no more
// than a single scan.
class AiMarkupFence {
public:
    enum class Opener {
        // "```<tag>\s*\n": nothing but white space after the tag; the body
        // begins after the last line break of that white space.
        Bare,
        // "```<tag>\s+<attributes>\n" or "```<tag>\n": attributes allowed.
        WithAttributes,
    };

    // Every closed block whose tag is one of `tags` (exact), in text order,
    // without overlap, as the lazy "closed" patterns find them.
    static QList<AiMarkupBlock> closedBlocks(const QString &text, const QStringList &tags,
                                             Opener opener = Opener::Bare);

    // The block of one of `tags` whose opener has no closing backticks after
    // it, running to the end of the text; its body stops before the first
    // "\n```". None when every such block is closed.
    static std::optional<AiMarkupBlock> openBlock(const QString &text, const QStringList &tags,
                                                  Opener opener = Opener::Bare);

    // The first block of `tags`, closed or open.
    static std::optional<AiMarkupBlock> firstBlock(const QString &text, const QStringList &tags,
                                                   Opener opener = Opener::Bare);

    // The body of an open block cut before the first line that begins with
    // three backticks.
    static QString cutOpenBody(const QString &body);

    // Ranges [start, end) of the blocks that are never shown: three backticks
    // and a hidden tag (anything may follow it), lazily to the next three
    // backticks or the end of the text.
    static QList<AiMarkupBlock> hiddenBlocks(const QString &text);
    static QString removeHiddenBlocks(const QString &text);

    // The line after the opener is `marker` (blanks before it allowed).
    static bool hasMarkerLine(const QString &text, const AiMarkupBlock &block, const QString &marker);

    // The value of `name="..."` in an opener's attributes. The writers escape
    // a quote inside a value as \" , so a backslash escape is read and undone
    // instead of ending the value early.
    static std::optional<QString> attribute(QStringView info, const QString &name);
    // The path of an opener written as blanks, then `path="..."` first.
    // Costs the blanks and the value only, however long the line.
    static std::optional<QString> leadingPathAttribute(QStringView info);
    // The quoted attribute form the writers produce.
    static QString quoteAttribute(const QString &value);

    // Field text placed inside a line-based block: every run of three or
    // more backticks becomes "···", so the text can never close the block.
    static QString withoutFenceTicks(const QString &text);
    // The same for a one-line field, whose line breaks (any of CR LF, CR,
    // LF) become one blank each so the line grammar holds.
    static QString asBlockLine(const QString &text);

    // The next line break at or after a position, for a reader whose
    // positions only grow: the text between two breaks is searched once,
    // however many openers stand on that line.
    class LineBreaks {
    public:
        explicit LineBreaks(const QString &text)
            : m_text(text)
        {
        }
        // The offset of the break, or -1 when none follows.
        qsizetype nextFrom(qsizetype pos);

    private:
        const QString &m_text;
        qsizetype m_searchedFrom = -1;
        qsizetype m_found = -1;
    };

    // While one lives on a thread, the block readers there find the
    // backticks of `text` (that string or a copy sharing its buffer) in an
    // index made in one pass instead of searching the text again: one parse
    // reads a reply's blocks in several walks. Scopes nest; other texts are
    // searched as before.
    class TickIndexScope {
    public:
        explicit TickIndexScope(const QString &text);
        ~TickIndexScope();
        TickIndexScope(const TickIndexScope &) = delete;
        TickIndexScope &operator=(const TickIndexScope &) = delete;

        // The index of `text` in the innermost scope that holds it, or none.
        static const std::vector<qsizetype> *ticksOf(const QString &text);

    private:
        // Held so that the buffer, which names the text, outlives the scope.
        QString m_text;
        // Every offset where three backticks stand, overlapping runs too.
        std::vector<qsizetype> m_ticks;
        const TickIndexScope *m_outer = nullptr;
    };
};

} // namespace orvane
