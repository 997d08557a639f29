#include "app/ai/markup/ai_markup_fence.h"

#include "app/ai/model/ai_text_find.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

const QLatin1String kTicks("```");

thread_local const AiMarkupFence::TickIndexScope *t_innermostTickIndex = nullptr;

// The backticks at or after a position for one walk over a text, whose
// positions only grow: from the thread's index when it holds the text,
// else by searching.
class TickFinder {
public:
    explicit TickFinder(const QString &text)
        : m_text(text)
        , m_index(AiMarkupFence::TickIndexScope::ticksOf(text))
    {
    }

    qsizetype nextFrom(qsizetype pos)
    {
        if (!m_index)
            return AiTextFind::indexOf(m_text, kTicks, pos);
        const std::vector<qsizetype> &ticks = *m_index;
        if (m_next > 0 && ticks[m_next - 1] >= pos)
            m_next = size_t(std::lower_bound(ticks.begin(), ticks.end(), pos) - ticks.begin());
        while (m_next < ticks.size() && ticks[m_next] < pos)
            ++m_next;
        return m_next < ticks.size() ? ticks[m_next] : -1;
    }

private:
    const QString &m_text;
    const std::vector<qsizetype> *m_index;
    size_t m_next = 0;
};

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// The tag of `tags` written at `at` and ending there (next char is not part
// of a longer tag name), or an empty string.
QString tagAt(const QString &text, qsizetype at, const QStringList &tags)
{
    // Compared unit by unit in place: every fence line of a reply passes
    // here, and most differ from a tag within its first few units.
    const auto standsAt = [&text, at](const QString &tag) {
        if (text.size() - at < tag.size())
            return false;
        for (qsizetype i = 0; i < tag.size(); ++i) {
            if (text.at(at + i) != tag.at(i))
                return false;
        }
        return true;
    };
    QString best;
    for (const QString &tag : tags) {
        if (tag.size() > best.size() && standsAt(tag))
            best = tag;
    }
    return best;
}

struct OpenerEnd {
    qsizetype bodyStart = -1;
    QString info;
};

// Where the body begins for an opener whose tag ends at `afterTag`, or -1
// when the opener form does not match.
OpenerEnd openerEnd(const QString &text, qsizetype afterTag, AiMarkupFence::Opener opener,
                    AiMarkupFence::LineBreaks &breaks)
{
    OpenerEnd result;
    if (opener == AiMarkupFence::Opener::Bare) {
        qsizetype i = afterTag;
        qsizetype lastBreak = -1;
        while (i < text.size() && isBlank(text.at(i))) {
            if (text.at(i) == QLatin1Char('\n'))
                lastBreak = i;
            ++i;
        }
        result.bodyStart = lastBreak < 0 ? -1 : lastBreak + 1;
        return result;
    }
    // The tag must end where the attributes' white space or the line begins.
    if (afterTag < text.size() && !isBlank(text.at(afterTag)))
        return result;
    const qsizetype lineEnd = breaks.nextFrom(afterTag);
    if (lineEnd < 0)
        return result;
    result.info = text.mid(afterTag, lineEnd - afterTag);
    result.bodyStart = lineEnd + 1;
    return result;
}

// The first block of `tags` whose opener stands at or after `pos`.
std::optional<AiMarkupBlock> nextBlock(const QString &text, qsizetype pos, const QStringList &tags,
                                       AiMarkupFence::Opener opener, AiMarkupFence::LineBreaks &breaks,
                                       TickFinder &ticks)
{
    while (true) {
        const qsizetype at = ticks.nextFrom(pos);
        if (at < 0)
            return std::nullopt;
        const QString tag = tagAt(text, at + 3, tags);
        const OpenerEnd end = tag.isEmpty() ? OpenerEnd{} : openerEnd(text, at + 3 + tag.size(), opener, breaks);
        if (end.bodyStart < 0) {
            // Ticks that start one or two units later need a fourth tick
            // right after these three; without one the next can start only
            // after them, and the two searches between are saved.
            const bool fourthTick = at + 3 < text.size() && text.at(at + 3) == QLatin1Char('`');
            pos = fourthTick ? at + 1 : at + 3;
            continue;
        }
        const qsizetype close = ticks.nextFrom(end.bodyStart);
        if (close >= 0)
            return AiMarkupBlock{at, end.bodyStart, close, close + 3, true, tag, end.info};
        const qsizetype bodyEnd = end.bodyStart + AiMarkupFence::cutOpenBody(text.mid(end.bodyStart)).size();
        return AiMarkupBlock{at, end.bodyStart, bodyEnd, text.size(), false, tag, end.info};
    }
}

// The value after an attribute's opening quote, up to the first quote that
// no backslash escapes; none when nothing ends it. Stored texts were written
// with only \" escaped, so Windows paths keep their backslashes; a value
// that ends in a backslash is written with \\ escaped too
// (`backslashesEscaped`).
// The value up to its closing quote; `closedAt` gets that quote's index.
std::optional<QString> quotedAttributeValue(QStringView quoted, bool backslashesEscaped, qsizetype *closedAt = nullptr)
{
    // Copied run by run between escapes: a path attribute has none, and a
    // unit at a time costs more than reading the whole fence line.
    QString value;
    qsizetype run = 0;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted.at(i);
        const QChar next = i + 1 < quoted.size() ? quoted.at(i + 1) : QChar();
        if (c == QLatin1Char('\\') && (next == QLatin1Char('"') || (backslashesEscaped && next == QLatin1Char('\\')))) {
            value += quoted.mid(run, i - run);
            value += next;
            ++i;
            run = i + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            value += quoted.mid(run, i - run);
            if (closedAt)
                *closedAt = i;
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

QList<AiMarkupBlock> AiMarkupFence::closedBlocks(const QString &text, const QStringList &tags, Opener opener)
{
    QList<AiMarkupBlock> blocks;
    LineBreaks breaks(text);
    TickFinder ticks(text);
    for (qsizetype pos = 0;;) {
        auto block = nextBlock(text, pos, tags, opener, breaks, ticks);
        // No backticks left after an open block: no later block can close.
        if (!block || !block->closed)
            break;
        pos = block->end;
        blocks.append(std::move(*block));
    }
    return blocks;
}

std::optional<AiMarkupBlock> AiMarkupFence::openBlock(const QString &text, const QStringList &tags, Opener opener)
{
    LineBreaks breaks(text);
    TickFinder ticks(text);
    for (qsizetype pos = 0;;) {
        auto block = nextBlock(text, pos, tags, opener, breaks, ticks);
        if (!block || !block->closed)
            return block;
        pos = block->end;
    }
}

std::optional<AiMarkupBlock> AiMarkupFence::firstBlock(const QString &text, const QStringList &tags, Opener opener)
{
    LineBreaks breaks(text);
    TickFinder ticks(text);
    return nextBlock(text, 0, tags, opener, breaks, ticks);
}

QString AiMarkupFence::cutOpenBody(const QString &body)
{
    const qsizetype cut = AiTextFind::indexOf(body, QLatin1String("\n```"));
    return cut < 0 ? body : body.left(cut);
}

QList<AiMarkupBlock> AiMarkupFence::hiddenBlocks(const QString &text)
{
    static const QStringList hiddenTags{
        QStringLiteral("orvane-thinking"),   QStringLiteral("thinking"),
        QStringLiteral("orvane-question"),   QStringLiteral("orvane-status"),
        QStringLiteral("orvane-design"),     QStringLiteral("orvane-design-brief"),
        QStringLiteral("orvane-report"),     QStringLiteral("orvane-file"),
        QStringLiteral("orvane-write"),      QStringLiteral("orvane-str-replace"),
        QStringLiteral("orvane-answer"),     QStringLiteral("orvane-activity"),
        QStringLiteral("orvane-command"),    QStringLiteral("orvane-critic")};
    QList<AiMarkupBlock> blocks;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = AiTextFind::indexOf(text, kTicks, pos);
        if (at < 0)
            break;
        // Anything may follow the tag, so the shortest matching tag decides.
        QString tag;
        for (const QString &candidate : hiddenTags) {
            if (QStringView(text).mid(at + 3).startsWith(candidate)
                && (tag.isEmpty() || candidate.size() < tag.size()))
                tag = candidate;
        }
        if (tag.isEmpty()) {
            pos = at + 1;
            continue;
        }
        const qsizetype bodyStart = at + 3 + tag.size();
        const qsizetype close = AiTextFind::indexOf(text, kTicks, bodyStart);
        if (close < 0) {
            blocks.append({at, bodyStart, text.size(), text.size(), false, tag, QString()});
            break;
        }
        blocks.append({at, bodyStart, close, close + 3, true, tag, QString()});
        pos = close + 3;
    }
    return blocks;
}

QString AiMarkupFence::removeHiddenBlocks(const QString &text)
{
    const auto blocks = hiddenBlocks(text);
    if (blocks.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (const auto &block : blocks) {
        out += QStringView(text).mid(last, block.start - last);
        last = block.end;
    }
    out += QStringView(text).mid(last);
    return out;
}

bool AiMarkupFence::hasMarkerLine(const QString &text, const AiMarkupBlock &block, const QString &marker)
{
    // The marker line is the first line after the opener line.
    const qsizetype openerBreak = text.indexOf(QLatin1Char('\n'), block.start);
    if (openerBreak < 0)
        return false;
    qsizetype i = openerBreak + 1;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    if (!QStringView(text).mid(i).startsWith(marker))
        return false;
    const qsizetype after = i + marker.size();
    for (qsizetype j = after; j < text.size() && text.at(j) != QLatin1Char('\n'); ++j) {
        if (!text.at(j).isSpace())
            return false;
    }
    return true;
}

std::optional<QString> AiMarkupFence::attribute(QStringView info, const QString &name)
{
    const QString key = name + QStringLiteral("=\"");
    qsizetype at = -1;
    for (qsizetype from = 0; (at = info.indexOf(key, from)) >= 0; from = at + 1) {
        // The name must stand alone, not end a longer attribute name.
        if (at == 0 || info.at(at - 1).isSpace())
            break;
    }
    if (at < 0)
        return std::nullopt;
    const QStringView quoted = info.mid(at + key.size());
    // Only a value that ends in a backslash is written with its backslashes
    // escaped, and the older reading can never give such a value: an escaped
    // reading that ends in one, at a quote that ends the attribute, is that
    // form, even where the older reading runs on past its quote into the
    // next attribute.
    qsizetype closedAt = -1;
    std::optional<QString> value = quotedAttributeValue(quoted, true, &closedAt);
    const bool endsAttribute = closedAt + 1 >= quoted.size() || quoted.at(closedAt + 1).isSpace();
    if (!value || !endsAttribute || !value->endsWith(QLatin1Char('\\'))) {
        std::optional<QString> older = quotedAttributeValue(quoted, false);
        if (older)
            value = std::move(older);
    }
    return value && !value->isEmpty() ? value : std::nullopt;
}

std::optional<QString> AiMarkupFence::leadingPathAttribute(QStringView info)
{
    if (!info.startsWith(QLatin1Char(' ')) && !info.startsWith(QLatin1Char('\t')))
        return std::nullopt;
    qsizetype i = 0;
    while (i < info.size() && info.at(i).isSpace())
        ++i;
    if (!info.mid(i).startsWith(QLatin1String("path=\"")))
        return std::nullopt;
    return attribute(info.mid(i - 1), QStringLiteral("path"));
}

QString AiMarkupFence::quoteAttribute(const QString &value)
{
    QString escaped = value;
    // Only a value ending in a backslash has its backslashes escaped: no
    // unescaped quote then ends it in the older reading, which tells the
    // reader to take the second one. Every other value keeps the form
    // stored texts were written in.
    if (escaped.endsWith(QLatin1Char('\\')))
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

qsizetype AiMarkupFence::LineBreaks::nextFrom(qsizetype pos)
{
    // No break lies in [m_searchedFrom, m_found), or after m_searchedFrom
    // at all when none was found.
    const bool known = m_searchedFrom >= 0 && pos >= m_searchedFrom && (m_found < 0 || pos <= m_found);
    if (!known) {
        m_searchedFrom = pos;
        m_found = m_text.indexOf(QLatin1Char('\n'), pos);
    }
    return m_found;
}

AiMarkupFence::TickIndexScope::TickIndexScope(const QString &text)
    : m_text(text)
    , m_outer(t_innermostTickIndex)
{
    // Three backticks stand at every offset of a run of backticks but its
    // last two: one search per run.
    const QStringView view(m_text);
    for (qsizetype run = view.indexOf(QLatin1Char('`')); run >= 0;) {
        qsizetype end = run + 1;
        while (end < view.size() && view[end] == QLatin1Char('`'))
            ++end;
        for (qsizetype at = run; at + 3 <= end; ++at)
            m_ticks.push_back(at);
        run = end < view.size() ? view.indexOf(QLatin1Char('`'), end) : -1;
    }
    t_innermostTickIndex = this;
}

AiMarkupFence::TickIndexScope::~TickIndexScope()
{
    t_innermostTickIndex = m_outer;
}

const std::vector<qsizetype> *AiMarkupFence::TickIndexScope::ticksOf(const QString &text)
{
    for (const TickIndexScope *scope = t_innermostTickIndex; scope; scope = scope->m_outer) {
        if (scope->m_text.constData() == text.constData() && scope->m_text.size() == text.size())
            return &scope->m_ticks;
    }
    return nullptr;
}

QString AiMarkupFence::withoutFenceTicks(const QString &text)
{
    if (!AiTextFind::contains(text, QLatin1String("```")))
        return text;
    static const QRegularExpression ticks(QStringLiteral("`{3,}"));
    QString out = text;
    return out.replace(ticks, QStringLiteral("\u00B7\u00B7\u00B7"));
}

QString AiMarkupFence::asBlockLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString out = withoutFenceTicks(text);
    return out.replace(breaks, QStringLiteral(" "));
}

} // namespace orvane
