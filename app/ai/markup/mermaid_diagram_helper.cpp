#include "app/ai/markup/mermaid_diagram_helper.h"

#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/ecma_white_space.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

constexpr int kMermaidCi = AiTextPattern::CaseInsensitive;

struct MermaidPatterns {
    AiTextPattern diagramFirstLine{
        QStringLiteral("^\\s*(?:(?:flowchart|graph)\\s+(?:TD|TB|BT|RL|LR)|sequenceDiagram|classDiagram|"
                       "stateDiagram(?:-v2)?|erDiagram|journey|gantt|pie|gitGraph|mindmap|timeline|quadrantChart|"
                       "requirementDiagram|kanban|architecture-beta|C4Context|C4Container|C4Component|C4Dynamic|"
                       "C4Deployment|sankey-beta|xychart-beta|block-beta)\\b"),
        kMermaidCi};
    AiTextPattern fencedMermaid{QStringLiteral("```mermaid\\s*\\n([\\s\\S]*?)```"), kMermaidCi};
    AiTextPattern openFencedMermaid{QStringLiteral("```mermaid\\s*\\n([\\s\\S]*)$"), kMermaidCi};
    AiTextPattern anyFence{QStringLiteral("```(\\w*)\\s*\\n([\\s\\S]*?)(?=\\n```|$)"),
                           AiTextPattern::MultiLine | kMermaidCi};
    AiTextPattern tableSeparator{QStringLiteral("^\\|?[\\s:\\-|]+\\|?\\s*$")};
    AiTextPattern leadingKeyword{
        QStringLiteral("^(?:subgraph|end|participant|actor|loop|alt|opt|par|and|note|style|class|click|linkStyle|"
                       "direction|title|section|dateFormat|axisFormat|commit|state|requirement|element|kanban|"
                       "service|group|root)\\b"),
        kMermaidCi};
    AiTextPattern quotedKey{QStringLiteral("\"[^\"]+\"\\s*:")};
    AiTextPattern proseDiagramWords{
        QStringLiteral("(?:-->|---|==>|-\\.->|--o|--x|participant|subgraph|classDiagram|sequenceDiagram|flowchart|"
                       "erDiagram|stateDiagram|graph\\s+(?:TD|TB|BT|RL|LR)\\b|(?:gantt|pie|journey|mindmap|timeline|"
                       "gitGraph)\\b)"),
        kMermaidCi};
    AiTextPattern proseLine{QStringLiteral("^[A-Za-z0-9][\\w\\s.,'\\-\u2013\u2014/&()+:]+[.!?]?$")};
    AiTextPattern capitalisedVerb{
        QStringLiteral("^[A-Z][a-z]+\\s+(?:is|are|was|were|now|you|can|the|this|everything|there)\\b")};
    AiTextPattern sequenceProse{
        QStringLiteral("^([\\s\\S]*[a-z0-9/)])[A-Z][a-z]+\\s+(?:is|are|was|were|the|there|no)\\b")};
    AiTextPattern labelledArrowProse{
        QStringLiteral("^([\\s\\S]*-->\\|[^|]+\\|\\s*[A-Za-z0-9_]*?)(?=[A-Z][a-z][\\s\\S])")};
    AiTextPattern arrowProse{QStringLiteral("^([\\s\\S]*(?:-->|---|==>|-\\.->)\\s*[A-Za-z0-9_]*?)(?=[A-Z][a-z][\\s\\S])")};
    AiTextPattern firstArrowProse{
        QStringLiteral("^([\\s\\S]*?(?:-->\\|[^|]+\\||-->|---|==>|-\\.->)\\s*[A-Za-z0-9_\\[\\](){}.\"`:\\-|]*?)"
                       "(?=[A-Z][a-z])")};
    // Kinds, tested in order on the trimmed first line.
    AiTextPattern flowchartKind{QStringLiteral("^flowchart\\b"), kMermaidCi};
    AiTextPattern graphKind{QStringLiteral("^graph\\s+(?:TD|TB|BT|RL|LR)\\b"), kMermaidCi};
    AiTextPattern sequenceKind{QStringLiteral("^sequenceDiagram\\b"), kMermaidCi};
    AiTextPattern classKind{QStringLiteral("^classDiagram\\b"), kMermaidCi};
    AiTextPattern stateKind{QStringLiteral("^stateDiagram"), kMermaidCi};
    AiTextPattern erKind{QStringLiteral("^erDiagram\\b"), kMermaidCi};
    AiTextPattern ganttKind{QStringLiteral("^gantt\\b"), kMermaidCi};
    AiTextPattern pieKind{QStringLiteral("^pie\\b"), kMermaidCi};
    AiTextPattern journeyKind{QStringLiteral("^journey\\b"), kMermaidCi};
    AiTextPattern mindmapKind{QStringLiteral("^mindmap\\b"), kMermaidCi};
    AiTextPattern timelineKind{QStringLiteral("^timeline\\b"), kMermaidCi};
    AiTextPattern gitGraphKind{QStringLiteral("^gitGraph\\b"), kMermaidCi};
    AiTextPattern quadrantKind{QStringLiteral("^quadrantChart\\b"), kMermaidCi};
    AiTextPattern requirementKind{QStringLiteral("^requirementDiagram\\b"), kMermaidCi};
    AiTextPattern kanbanKind{QStringLiteral("^kanban\\b"), kMermaidCi};
    AiTextPattern architectureKind{QStringLiteral("^architecture-beta\\b"), kMermaidCi};
    AiTextPattern c4Kind{QStringLiteral("^C4"), kMermaidCi};
    AiTextPattern betaKind{QStringLiteral("^(?:sankey-beta|xychart-beta|block-beta)\\b"), kMermaidCi};
    // Body tests.
    AiTextPattern subgraphWord{QStringLiteral("subgraph\\b"), kMermaidCi};
    AiTextPattern participantStart{QStringLiteral("^(?:participant|actor)\\b"), kMermaidCi};
    AiTextPattern classWord{QStringLiteral("\\bclass\\b"), kMermaidCi};
    AiTextPattern stateWord{QStringLiteral("state\\s"), kMermaidCi};
    AiTextPattern ganttBody{QStringLiteral("(?:section|dateFormat)\\b|:\\s*\\w"), kMermaidCi};
    AiTextPattern titleStart{QStringLiteral("^title\\b"), kMermaidCi};
    AiTextPattern sectionStart{QStringLiteral("^section\\b"), kMermaidCi};
    AiTextPattern colonDigit{QStringLiteral(":\\s*\\d")};
    AiTextPattern rootStart{QStringLiteral("^root\\b"), kMermaidCi};
    AiTextPattern colonText{QStringLiteral(":\\s+\\S")};
    AiTextPattern commitStart{QStringLiteral("^commit\\b"), kMermaidCi};
    AiTextPattern axis{QStringLiteral("[xy]-axis"), kMermaidCi};
    AiTextPattern requirementBody{QStringLiteral("(?:requirement|element)\\b|-\\s*id:"), kMermaidCi};
    AiTextPattern kanbanBody{QStringLiteral("^(?:kanban\\b|\\s+\\w)"), kMermaidCi};
    AiTextPattern architectureBody{QStringLiteral("(?:service|group|junction)\\b"), kMermaidCi};
    AiTextPattern c4Body{QStringLiteral("(?:Person|System|Container|Rel\\(|Boundary)"), kMermaidCi};
};

const MermaidPatterns &mermaidPatterns()
{
    static const MermaidPatterns table;
    return table;
}

// Whether the line opens a diagram ("^\\s*(?:flowchart|graph|...)\\b",
// case-insensitive). The first letter after the white space decides most
// lines without running the pattern, as this runs on every line of a reply;
// any letter outside ASCII still goes to the pattern, which folds case.
bool opensDiagram(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && EcmaWhiteSpace::contains(line.at(i)))
        ++i;
    if (i == line.size())
        return false;
    const char16_t c = line.at(i).unicode();
    if (c < 128) {
        const char lower = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        static constexpr std::string_view kFirstLetters = "abcefgjkmpqrstx";
        if (kFirstLetters.find(lower) == std::string_view::npos)
            return false;
        // Most lines that pass start with a common letter; the pattern
        // needs one of the kinds' words right there, in any case.
        static const QLatin1String kWords[] = {
            QLatin1String("architecture-beta"), QLatin1String("block-beta"),   QLatin1String("c4"),
            QLatin1String("classdiagram"),      QLatin1String("erdiagram"),    QLatin1String("flowchart"),
            QLatin1String("gantt"),             QLatin1String("gitgraph"),     QLatin1String("graph"),
            QLatin1String("journey"),           QLatin1String("kanban"),       QLatin1String("mindmap"),
            QLatin1String("pie"),               QLatin1String("quadrantchart"), QLatin1String("requirementdiagram"),
            QLatin1String("sankey-beta"),       QLatin1String("sequencediagram"), QLatin1String("statediagram"),
            QLatin1String("timeline"),          QLatin1String("xychart-beta"),
        };
        if (!AiTextFind::startsWithAnyIgnoringCase(line.mid(i), kWords))
            return false;
    }
    return mermaidPatterns().diagramFirstLine.isMatch(line.toString());
}

bool holdsAnyOf(const QString &text, std::initializer_list<const char *> needles,
                 Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const char *needle : needles) {
        const bool holds = cs == Qt::CaseSensitive ? AiTextFind::contains(text, QLatin1String(needle))
                                                   : text.contains(QLatin1String(needle), cs);
        if (holds)
            return true;
    }
    return false;
}

bool beginsWithAnyOf(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString leftTrimmed(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// The connectors ("-->>|-->|---|==>|-.->|--o|--x|o--|x--|->>|}o|}x") and
// the sequence arrows ("-?>>|--x|--o") are plain literals, asked of every
// diagram line: a search finds them for less than an expression's set-up.
bool hasConnector(const QString &line)
{
    return holdsAnyOf(line, {"-->", "---", "==>", "-.->", "--o", "--x", "o--", "x--", "->>", "}o", "}x"});
}

bool hasSequenceArrow(const QString &line)
{
    return holdsAnyOf(line, {">>", "--x", "--o"});
}

bool hasArrowOrConnector(const QString &line)
{
    return hasConnector(line) || hasSequenceArrow(line);
}

bool beginsWithIndent(const QString &rawLine)
{
    return rawLine.startsWith(QLatin1String("    ")) || rawLine.startsWith(QLatin1Char('\t'));
}

bool looksLikeAttachedProse(const QString &tail)
{
    const QString t = leftTrimmed(tail);
    if (t.isEmpty())
        return false;
    if (beginsWithAnyOf(t, {"```", "'''"}))
        return true;
    // Decided by the first unit where it can be: this runs for every place
    // a diagram line could be cut.
    const QChar first = t.front();
    if (first == QLatin1Char('|') || t.startsWith(QLatin1String("-->")))
        return false;
    if (first == QLatin1Char('"') || first == QLatin1Char('*') || first == QLatin1Char('-') || first == QLatin1Char('#')
        || first == QLatin1Char('>'))
        return true;
    // "^[A-Z][a-z]+\s+..." needs its two letters first.
    const bool capitalised = t.size() > 1 && first >= QLatin1Char('A') && first <= QLatin1Char('Z')
        && t.at(1) >= QLatin1Char('a') && t.at(1) <= QLatin1Char('z');
    if (capitalised && mermaidPatterns().capitalisedVerb.isMatch(t))
        return true;
    if (!t.contains(QLatin1Char(' ')))
        return false;
    if (holdsAnyOf(t, {"-->", "---", "==>", "-.->", "--o", "--x"}))
        return false;
    return !holdsAnyOf(t, {"[", "(", "{"});
}

// Whether a split by the arrow expressions below can leave prose behind:
// each cuts where "[A-Z][a-z]" begins after an arrow, so not before the end
// of the line's first arrow, and such a tail reads as prose only when white
// space follows in it. Any unit outside printable ASCII counts as white
// space here; the answer is only ever a "no" the expressions would give.
bool mayLeaveProseAfterArrow(const QString &line)
{
    qsizetype firstArrowEnd = line.size();
    for (const QLatin1String arrow :
         {QLatin1String("-->"), QLatin1String("---"), QLatin1String("==>"), QLatin1String("-.->")}) {
        const qsizetype at = AiTextFind::indexOf(line, arrow);
        if (at >= 0)
            firstArrowEnd = std::min(firstArrowEnd, at + arrow.size());
    }
    qsizetype lastSpace = -1;
    for (qsizetype i = line.size() - 1; i >= 0 && lastSpace < 0; --i) {
        const char16_t c = line.at(i).unicode();
        if (c <= 0x20 || c >= 0x7F)
            lastSpace = i;
    }
    const auto between = [&line](qsizetype i, char16_t low, char16_t high) {
        return line.at(i).unicode() >= low && line.at(i).unicode() <= high;
    };
    for (qsizetype i = firstArrowEnd; i + 1 < lastSpace; ++i) {
        if (between(i, u'A', u'Z') && between(i + 1, u'a', u'z'))
            return true;
    }
    return false;
}

// The first split rule whose tail is prose and whose head is a diagram line.
QString trimOneAttachedProseSuffix(const QString &line)
{
    const auto &p = mermaidPatterns();
    const auto accept = [&](qsizetype headEnd) -> std::optional<QString> {
        if (headEnd <= 0 || headEnd > line.size())
            return std::nullopt;
        const QString tail = line.mid(headEnd);
        const QString head = withoutTrailingSpace(line.left(headEnd));
        if (looksLikeAttachedProse(tail) && MermaidDiagramHelper::isLikelyMermaidLine(head))
            return head;
        return std::nullopt;
    };
    const auto lastCloser = [&](QChar closer, const QString &notBefore) -> qsizetype {
        for (qsizetype i = line.size() - 2; i >= 0; --i) {
            const QChar next = line.at(i + 1);
            if (line.at(i) == closer && !next.isSpace() && !notBefore.contains(next))
                return i + 1;
        }
        return -1;
    };
    for (const auto &[closer, notBefore] : {std::pair{QLatin1Char(']'), QStringLiteral("[(\"")},
                                            std::pair{QLatin1Char(')'), QStringLiteral("([")},
                                            std::pair{QLatin1Char('}'), QStringLiteral("[(")}}) {
        if (auto head = accept(lastCloser(closer, notBefore)))
            return *head;
    }
    // Every split below needs an arrow in the head; most lines have none,
    // and a line without the literal cannot match.
    if (holdsAnyOf(line, {">>", "--x", "--o"})) {
        if (const auto m = p.sequenceProse.match(line); m.hasMatch() && hasSequenceArrow(m.captured(1))) {
            if (auto head = accept(m.capturedEnd(1)))
                return *head;
        }
    }
    if (!holdsAnyOf(line, {"-->", "---", "==>", "-.->"}) || !mayLeaveProseAfterArrow(line))
        return line;
    for (const AiTextPattern *pattern : {&p.labelledArrowProse, &p.arrowProse}) {
        if (pattern == &p.labelledArrowProse && !AiTextFind::contains(line, QLatin1String("-->|")))
            continue;
        if (const auto m = pattern->match(line); m.hasMatch()) {
            if (auto head = accept(m.capturedEnd(1)))
                return *head;
        }
    }
    if (const auto m = p.firstArrowProse.match(line); m.hasMatch()) {
        const QString tail = line.mid(m.capturedEnd(1));
        if (!holdsAnyOf(tail, {"-->", "|", "[", "]", "{", "}"})) {
            if (auto head = accept(m.capturedEnd(1)))
                return *head;
        }
    }
    return line;
}

QString stripCodeFenceSuffix(const QString &line)
{
    qsizetype cut = line.indexOf(QLatin1String("```"));
    if (cut < 0)
        cut = line.indexOf(QLatin1String("'''"));
    return withoutTrailingSpace(cut < 0 ? line : line.left(cut));
}

// `settled`, when given, tells whether trimming the result again would
// give it back unchanged: the passes stopped at a line they left alone, and
// no fence mark is left for the cut to find.
QString trimInlineTrailingProse(const QString &line, bool *settled = nullptr)
{
    QString out = stripCodeFenceSuffix(line);
    bool fixed = false;
    for (int pass = 0; pass < 4; ++pass) {
        const QString next = trimOneAttachedProseSuffix(out);
        if (next == out) {
            fixed = true;
            break;
        }
        out = next;
    }
    if (settled) {
        *settled = fixed && !AiTextFind::contains(out, QLatin1String("```"))
            && !AiTextFind::contains(out, QLatin1String("'''")) && (out.isEmpty() || !out.back().isSpace());
    }
    return out;
}

// A line's normal form after its trailing prose is gone.
QString normalizeTrimmedDiagramLine(QString out);

bool labelNeedsQuoting(const QString &label)
{
    return holdsAnyOf(label, {"[", "]", "(", ")", "{", "}"});
}

QString quotedLabel(QString label)
{
    label.replace(QLatin1Char('"'), QStringLiteral("#quot;"));
    return QLatin1Char('"') + label + QLatin1Char('"');
}

QString quoteEdgePipeLabels(const QString &line)
{
    QString out;
    qsizetype pos = 0;
    for (qsizetype i = line.indexOf(QLatin1Char('|')); i >= 0; i = line.indexOf(QLatin1Char('|'), pos)) {
        const QString stretch = line.mid(pos, i - pos);
        if (!AiTextFind::contains(stretch, QLatin1String("-->"))) {
            out += line.mid(pos, i + 1 - pos);
            pos = i + 1;
            continue;
        }
        const qsizetype close = line.indexOf(QLatin1Char('|'), i + 1);
        if (close < 0)
            break;
        const QString label = line.mid(i + 1, close - i - 1);
        out += stretch + QLatin1Char('|') + (labelNeedsQuoting(label) ? quotedLabel(label) : label) + QLatin1Char('|');
        pos = close + 1;
    }
    return out + line.mid(pos);
}

qsizetype findBalancedDelimiterEnd(const QString &line, qsizetype from, QChar open, QChar close)
{
    int level = 0;
    bool inQuotes = false;
    for (qsizetype i = from; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (c == open) {
            ++level;
        } else if (c == close && --level == 0) {
            return i;
        }
    }
    return -1;
}

QString quoteNestedDelimiterLabels(const QString &line, QChar open, QChar close, const QStringList &skipPrefixes)
{
    // Most diagram lines hold no such delimiter: they come back as they are,
    // without a copy.
    if (!line.contains(open))
        return line;
    QString out;
    qsizetype pos = 0;
    qsizetype quotesBefore = 0;
    const auto copyTo = [&](qsizetype end) {
        const QStringView piece = QStringView(line).mid(pos, end - pos);
        quotesBefore += piece.count(QLatin1Char('"'));
        out += piece;
        pos = end;
    };
    while (pos < line.size()) {
        if (quotesBefore % 2 == 1) {
            const qsizetype quote = line.indexOf(QLatin1Char('"'), pos);
            copyTo(quote < 0 ? line.size() : quote + 1);
            continue;
        }
        const qsizetype at = line.indexOf(open, pos);
        if (at < 0)
            break;
        // A quote before the delimiter may open a quoted stretch.
        const qsizetype quote = line.indexOf(QLatin1Char('"'), pos);
        if (quote >= 0 && quote < at) {
            copyTo(quote + 1);
            continue;
        }
        copyTo(at);
        const qsizetype end = findBalancedDelimiterEnd(line, at, open, close);
        if (end < 0)
            break;
        bool skipped = false;
        for (const QString &prefix : skipPrefixes)
            skipped = skipped || QStringView(line).mid(at).startsWith(prefix);
        const QString label = line.mid(at + 1, end - at - 1);
        if (!skipped && labelNeedsQuoting(label)) {
            out += open + quotedLabel(label) + close;
            quotesBefore += line.mid(at, end + 1 - at).count(QLatin1Char('"'));
            pos = end + 1;
        } else {
            copyTo(end + 1);
        }
    }
    out += QStringView(line).mid(pos);
    return out;
}

enum class DiagramKind {
    none,
    flowchart,
    graph,
    sequence,
    classDiagram,
    state,
    er,
    gantt,
    pie,
    journey,
    mindmap,
    timeline,
    gitGraph,
    quadrant,
    requirement,
    kanban,
    architecture,
    c4,
    betaChart
};

DiagramKind detectDiagramKind(const QString &firstLine)
{
    const auto &p = mermaidPatterns();
    const QString t = firstLine.trimmed();
    const std::pair<const AiTextPattern *, DiagramKind> kinds[] = {
        {&p.flowchartKind, DiagramKind::flowchart}, {&p.graphKind, DiagramKind::graph},
        {&p.sequenceKind, DiagramKind::sequence},   {&p.classKind, DiagramKind::classDiagram},
        {&p.stateKind, DiagramKind::state},         {&p.erKind, DiagramKind::er},
        {&p.ganttKind, DiagramKind::gantt},         {&p.pieKind, DiagramKind::pie},
        {&p.journeyKind, DiagramKind::journey},     {&p.mindmapKind, DiagramKind::mindmap},
        {&p.timelineKind, DiagramKind::timeline},   {&p.gitGraphKind, DiagramKind::gitGraph},
        {&p.quadrantKind, DiagramKind::quadrant},   {&p.requirementKind, DiagramKind::requirement},
        {&p.kanbanKind, DiagramKind::kanban},       {&p.architectureKind, DiagramKind::architecture},
        {&p.c4Kind, DiagramKind::c4},               {&p.betaKind, DiagramKind::betaChart},
    };
    for (const auto &[pattern, kind] : kinds) {
        if (pattern->isMatch(t))
            return kind;
    }
    return DiagramKind::none;
}

bool isSyntaxMermaidLine(const QString &line)
{
    return MermaidDiagramHelper::isLikelyMermaidLine(line) && !MermaidDiagramHelper::looksLikePlainProseLine(line);
}

// Whether some body line (trimmed, or raw where a rule reads indentation)
// meets the kind's requirement.
bool hasBodyForKind(DiagramKind kind, std::span<const QString> trimmed, std::span<const QString> raw)
{
    const auto &p = mermaidPatterns();
    const auto any = [&](const std::function<bool(const QString &)> &test) {
        return std::any_of(trimmed.begin(), trimmed.end(), test);
    };
    const auto anyRaw = [&](const std::function<bool(const QString &)> &test) {
        return std::any_of(raw.begin(), raw.end(), test);
    };
    switch (kind) {
    case DiagramKind::flowchart:
    case DiagramKind::graph:
        return any(hasConnector) || any([&](const QString &l) {
                   return holdsAnyOf(l, {"[", "(", "{", ">"}) || p.subgraphWord.isMatch(l);
               });
    case DiagramKind::sequence:
        return any(hasSequenceArrow)
            || any([&](const QString &l) { return p.participantStart.isMatch(l); });
    case DiagramKind::classDiagram:
        return any([&](const QString &l) {
            return p.classWord.isMatch(l) || holdsAnyOf(l, {"<|--", "<|.", "--|", "*--", "o--"});
        });
    case DiagramKind::state:
        return any([&](const QString &l) { return holdsAnyOf(l, {"[*]", "-->"}) || p.stateWord.isMatch(l); });
    case DiagramKind::er:
        return any([&](const QString &l) { return holdsAnyOf(l, {"{", "||--", "o{", "o|", "||o"}); });
    case DiagramKind::gantt:
        return any([&](const QString &l) { return p.ganttBody.isMatch(l); });
    case DiagramKind::pie:
        return any([&](const QString &l) { return p.quotedKey.isMatch(l); })
            || any([&](const QString &l) { return p.titleStart.isMatch(l); });
    case DiagramKind::journey:
        return any([&](const QString &l) { return p.sectionStart.isMatch(l) || p.colonDigit.isMatch(l); });
    case DiagramKind::mindmap:
        return any([&](const QString &l) { return p.rootStart.isMatch(l); }) || anyRaw(beginsWithIndent);
    case DiagramKind::timeline:
        return any([&](const QString &l) { return p.titleStart.isMatch(l) || p.colonText.isMatch(l); });
    case DiagramKind::gitGraph:
        return any([&](const QString &l) { return p.commitStart.isMatch(l); });
    case DiagramKind::quadrant:
        return any([&](const QString &l) { return p.titleStart.isMatch(l) || p.axis.isMatch(l); });
    case DiagramKind::requirement:
        return any([&](const QString &l) { return p.requirementBody.isMatch(l); });
    case DiagramKind::kanban:
        return anyRaw([&](const QString &l) { return p.kanbanBody.isMatch(l); });
    case DiagramKind::architecture:
        return any([&](const QString &l) { return p.architectureBody.isMatch(l); });
    case DiagramKind::c4:
        return any([&](const QString &l) { return p.c4Body.isMatch(l); });
    case DiagramKind::betaChart:
        return any(isSyntaxMermaidLine);
    case DiagramKind::none:
        break;
    }
    return false;
}

// looksLikeMarkdownTableLine for a trimmed line seen in place; a line
// without a bar is none, which is told without a copy.
bool isTableLineView(QStringView trimmed)
{
    return trimmed.contains(QLatin1Char('|')) && MermaidDiagramHelper::looksLikeMarkdownTableLine(trimmed.toString());
}

// Whether the first line at or after `index` that is not blank opens a new
// block; `index` is that line.
template <typename Lines>
bool meaningfulLineIsNewBlock(const Lines &lines, qsizetype index)
{
    if (index >= lines.size())
        return true;
    const QStringView t = QStringView(lines.at(index)).trimmed();
    return t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1String("```")) || opensDiagram(lines.at(index))
        || isTableLineView(t);
}

// The end (exclusive) of the unfenced diagram block whose header is at `start`.
template <typename Lines>
qsizetype rawBlockEnd(const Lines &lines, qsizetype start)
{
    qsizetype j = start + 1;
    for (; j < lines.size(); ++j) {
        const QStringView t = QStringView(lines.at(j)).trimmed();
        if (isTableLineView(t))
            break;
        if (!t.isEmpty())
            continue;
        // Every blank line of a run looks ahead to the same line, so the
        // run is walked once, not once per blank line.
        qsizetype next = j + 1;
        while (next < lines.size() && QStringView(lines.at(next)).trimmed().isEmpty())
            ++next;
        if (meaningfulLineIsNewBlock(lines, next))
            break;
        j = next - 1;
    }
    return j;
}

// Diagrams written in prose, outside every fence. Fenced diagrams are
// listed from their fences; reading fence bodies again as prose would glue
// a fenced diagram to whatever follows its closing line.
// Whether a line outside every fence opens a diagram: the walk below, up to
// its first diagram, without a list of the lines. Most replies have none.
// Whether the line, trimmed, starts with three backticks: told in place,
// as every line of a reply is asked.
bool isFenceLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return line.size() - i >= 3 && line.at(i) == QLatin1Char('`') && line.at(i + 1) == QLatin1Char('`')
        && line.at(i + 2) == QLatin1Char('`');
}

bool opensRawDiagram(QStringView text)
{
    bool inFence = false;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (isFenceLine(line))
            inFence = !inFence;
        else if (!inFence && opensDiagram(line))
            return true;
        start = end + 1;
    }
    return false;
}

QStringList extractRawDiagramBlocks(const QString &text)
{
    if (!opensRawDiagram(text))
        return {};
    // The lines are looked at in place; only a diagram's own lines are
    // copied, as the one stretch of the text they span.
    // The line breaks are found by the character search, which costs less
    // per line than the general split.
    QList<QStringView> lines;
    std::vector<qsizetype> starts;
    // Room for lines of a few dozen units, so a long reply is not copied
    // over and over as the lists grow.
    lines.reserve(text.size() / 32 + 1);
    starts.reserve(size_t(text.size() / 32 + 1));
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        starts.push_back(start);
        if (end < 0) {
            lines.append(QStringView(text).mid(start));
            break;
        }
        lines.append(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
    bool inFence = false;
    QStringList blocks;
    for (qsizetype i = 0; i < lines.size();) {
        if (isFenceLine(lines.at(i))) {
            inFence = !inFence;
            ++i;
            continue;
        }
        if (inFence || !opensDiagram(lines.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = rawBlockEnd(lines, i);
        for (qsizetype j = i + 1; j < end; ++j) {
            if (isFenceLine(lines.at(j))) {
                end = j;
                break;
            }
        }
        const qsizetype from = starts[size_t(i)];
        const qsizetype to = starts[size_t(end - 1)] + lines.at(end - 1).size();
        const QString source = MermaidDiagramHelper::sanitizeSource(text.mid(from, to - from));
        if (!source.isEmpty())
            blocks.append(source);
        i = end;
    }
    return blocks;
}

} // namespace

bool MermaidDiagramHelper::looksLikeMarkdownTableLine(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.contains(QLatin1Char('|')))
        return false;
    if (hasArrowOrConnector(t))
        return false;
    if (mermaidPatterns().tableSeparator.isMatch(t) && t.contains(QLatin1Char('-')))
        return true;
    return t.startsWith(QLatin1Char('|')) && t.indexOf(QLatin1Char('|'), 1) > 0;
}

bool MermaidDiagramHelper::isLikelyMermaidLine(const QString &line)
{
    const auto &p = mermaidPatterns();
    const QString t = line.trimmed();
    if (t.isEmpty())
        return true;
    if (looksLikeMarkdownTableLine(t))
        return false;
    if (opensDiagram(line) || p.leadingKeyword.isMatch(t) || hasArrowOrConnector(t))
        return true;
    if (holdsAnyOf(t, {"<|--", "<|.", "--|", "*--", "o--", "||--", "o{", "o|"}))
        return true;
    if (holdsAnyOf(t, {"[", "(", "{"}) && holdsAnyOf(t, {"]", ")", "}", "-->", "-.->", "==>"}))
        return true;
    if (p.quotedKey.isMatch(t) || t.contains(QLatin1Char('|')))
        return true;
    return beginsWithIndent(line) || t.startsWith(QLatin1String("%%"));
}

bool MermaidDiagramHelper::looksLikePlainProseLine(const QString &line)
{
    const auto &p = mermaidPatterns();
    const QString t = line.trimmed();
    if (p.proseDiagramWords.isMatch(t) || holdsAnyOf(t, {"[", "(", "{", "<"}))
        return false;
    qsizetype words = 0;
    for (qsizetype i = 0; i < t.size(); ++i)
        words += !t.at(i).isSpace() && (i == 0 || t.at(i - 1).isSpace()) ? 1 : 0;
    if (words > 10)
        return false;
    return p.proseLine.isMatch(t);
}

QString MermaidDiagramHelper::normalizeDiagramLine(const QString &line)
{
    return normalizeTrimmedDiagramLine(trimInlineTrailingProse(line));
}

namespace {

QString normalizeTrimmedDiagramLine(QString out)
{
    // A "-->|" is itself a connector.
    if (AiTextFind::contains(out, QLatin1String("-->|")))
        out = quoteEdgePipeLabels(out);
    out = quoteNestedDelimiterLabels(out, QLatin1Char('('), QLatin1Char(')'), {QStringLiteral("(("), QStringLiteral("([")});
    out = quoteNestedDelimiterLabels(out, QLatin1Char('{'), QLatin1Char('}'), {QStringLiteral("{{")});
    out = quoteNestedDelimiterLabels(out, QLatin1Char('['), QLatin1Char(']'), {QStringLiteral("[["), QStringLiteral("[\"")});
    return out;
}

} // namespace

namespace {

// Several passes of one parse ask about the same diagram; the answers depend
// on its text alone.
// What cleaning makes of one line, apart from its neighbours.
struct CleanedLine {
    QString cleaned;
    bool settled = false;
    bool likely = false;
    // Filled only for a likely line: its normal form, and whether that is
    // the cleaned line itself.
    QString normal;
    bool normalUnchanged = false;
};

struct DiagramAnswers {
    int scopes = 0;
    QHash<QString, QString> cleaned;
    QHash<QString, bool> renderable;
    // Diagrams of one reply differ in a few lines and share the rest.
    QHash<QString, CleanedLine> lines;
    QHash<QString, DiagramKind> kinds;
};

thread_local DiagramAnswers t_answers;

template <typename Answer, typename Compute>
Answer keptAnswer(QHash<QString, Answer> &answers, const QString &source, Compute &&compute)
{
    if (t_answers.scopes == 0)
        return compute(source);
    if (const auto it = answers.constFind(source); it != answers.constEnd())
        return *it;
    Answer answer = compute(source);
    answers.insert(source, answer);
    return answer;
}

// `fixedPoint`, when given, tells whether cleaning the result again would
// give it back unchanged.
QString cleanedDiagramSource(const QString &source, bool *fixedPoint = nullptr);
bool renderableDiagramSource(const QString &source);

} // namespace

MermaidDiagramHelper::AnswerScope::AnswerScope()
{
    ++t_answers.scopes;
}

MermaidDiagramHelper::AnswerScope::~AnswerScope()
{
    if (--t_answers.scopes == 0) {
        t_answers.cleaned.clear();
        t_answers.renderable.clear();
        t_answers.lines.clear();
        t_answers.kinds.clear();
    }
}

QString MermaidDiagramHelper::sanitizeSource(const QString &source)
{
    if (t_answers.scopes == 0)
        return cleanedDiagramSource(source);
    if (const auto it = t_answers.cleaned.constFind(source); it != t_answers.cleaned.constEnd())
        return *it;
    bool fixedPoint = false;
    const QString clean = cleanedDiagramSource(source, &fixedPoint);
    t_answers.cleaned.insert(source, clean);
    // Whoever judges a diagram cleans the clean text once more; when that
    // is known to change nothing, the answer is kept under it as well.
    if (fixedPoint)
        t_answers.cleaned.insert(clean, clean);
    return clean;
}

bool MermaidDiagramHelper::isRenderableSource(const QString &source)
{
    return keptAnswer(t_answers.renderable, source, renderableDiagramSource);
}

namespace {

// `line` has no trailing white space and is not empty.
CleanedLine cleanedLineOf(const QString &line)
{
    CleanedLine c;
    c.cleaned = trimInlineTrailingProse(line, &c.settled);
    // A line that trims to blank is kept where a blank line would not be.
    c.settled = c.settled && !c.cleaned.trimmed().isEmpty();
    c.likely = MermaidDiagramHelper::isLikelyMermaidLine(c.cleaned);
    if (!c.likely || c.cleaned.isEmpty())
        return c;
    // Lines the first trimming left settled are not trimmed a second time
    // on their way to their normal form: it would give them back as they are.
    if (c.settled) {
        c.normal = normalizeTrimmedDiagramLine(c.cleaned);
        c.normalUnchanged = c.normal == c.cleaned;
    } else {
        c.normal = MermaidDiagramHelper::normalizeDiagramLine(c.cleaned);
    }
    return c;
}

QString cleanedDiagramSource(const QString &source, bool *fixedPoint)
{
    // Each kept line with its normal form; a blank line has none.
    struct Kept {
        QString cleaned;
        std::optional<CleanedLine> line;
    };
    std::vector<Kept> out;
    for (const QString &raw : source.split(QLatin1Char('\n'))) {
        const QString line = withoutTrailingSpace(raw);
        if (line.isEmpty()) {
            if (!out.empty() && !out.back().cleaned.trimmed().isEmpty())
                out.push_back({});
            continue;
        }
        CleanedLine c = keptAnswer(t_answers.lines, line, cleanedLineOf);
        // The first line that is not diagram syntax ends the diagram.
        if (!c.likely)
            break;
        QString cleaned = c.cleaned;
        out.push_back({std::move(cleaned), std::move(c)});
    }
    while (!out.empty() && out.back().cleaned.trimmed().isEmpty())
        out.pop_back();
    // A second cleaning reads these lines as they stand now: it gives them
    // back when every line was settled and kept its normal form, and
    // nothing around the whole is cut off by the final trim.
    bool unchangedOnSecondLook = true;
    QStringList normal;
    normal.reserve(qsizetype(out.size()));
    for (const Kept &kept : out) {
        if (kept.cleaned.isEmpty()) {
            normal.append(QString());
            continue;
        }
        unchangedOnSecondLook = unchangedOnSecondLook && kept.line->settled && kept.line->normalUnchanged;
        normal.append(kept.line->normal);
    }
    const QString joined = normal.join(QLatin1Char('\n'));
    QString clean = joined.trimmed();
    if (fixedPoint)
        *fixedPoint = unchangedOnSecondLook && clean.size() == joined.size();
    return clean;
}

bool renderableDiagramSource(const QString &source)
{
    const QString clean = MermaidDiagramHelper::sanitizeSource(source);
    if (clean.isEmpty())
        return false;
    const QStringList lines = clean.split(QLatin1Char('\n'));
    QStringList trimmed;
    QStringList raw;
    trimmed.reserve(lines.size());
    raw.reserve(lines.size());
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("%%")))
            continue;
        trimmed.append(t);
        raw.append(line);
    }
    if (trimmed.isEmpty())
        return false;
    const DiagramKind kind = keptAnswer(t_answers.kinds, trimmed.first(), detectDiagramKind);
    if (kind == DiagramKind::none) {
        const auto syntaxLines = std::count_if(trimmed.begin(), trimmed.end(), isSyntaxMermaidLine);
        if (syntaxLines == 0)
            return false;
        if (syntaxLines == 1)
            return std::any_of(trimmed.begin(), trimmed.end(), hasConnector);
        return true;
    }
    if (trimmed.size() == 1)
        return false;
    // The body is every line after the first, read where it lies.
    const auto body = [](const QStringList &list) {
        return std::span<const QString>(list.constData() + 1, size_t(list.size() - 1));
    };
    return hasBodyForKind(kind, body(trimmed), body(raw));
}

} // namespace

QStringList MermaidDiagramHelper::extractDiagrams(const QString &text)
{
    const auto &p = mermaidPatterns();
    QStringList sources;
    // A reply may hold hundreds of diagrams: the repeats are told by a set,
    // not by walking the list found so far.
    QSet<QString> found;
    const auto offer = [&](const QString &body) {
        const QString source = sanitizeSource(body);
        if (!source.isEmpty() && !found.contains(source) && isRenderableSource(source)) {
            found.insert(source);
            sources.append(source);
        }
    };
    bool anyClosed = false;
    for (auto it = p.fencedMermaid.globalMatch(text); it.hasNext();) {
        offer(it.next().captured(1));
        anyClosed = true;
    }
    if (!anyClosed) {
        if (const auto m = p.openFencedMermaid.match(text); m.hasMatch()) {
            QString body = m.captured(1);
            const qsizetype close = body.indexOf(QLatin1String("\n```"));
            offer(close < 0 ? body : body.left(close));
        }
    }
    for (const QString &block : extractRawDiagramBlocks(text))
        offer(block);
    return sources;
}

QString MermaidDiagramHelper::preserveMermaidFencesOnly(const QString &text)
{
    QString out;
    qsizetype last = 0;
    for (auto it = mermaidPatterns().anyFence.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        if (m.captured(1).toLower() == QLatin1String("mermaid"))
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString MermaidDiagramHelper::wrapRawDiagrams(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // insideFence[i]: the last mermaid opener before line i comes after the
    // last bare closing fence before it.
    std::vector<bool> insideFence(static_cast<size_t>(lines.size()), false);
    qsizetype lastOpener = -1;
    qsizetype lastCloser = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        insideFence[static_cast<size_t>(i)] = lastOpener > lastCloser;
        const QString t = lines.at(i).trimmed();
        if (t.toLower().startsWith(QLatin1String("```mermaid")))
            lastOpener = i;
        else if (t == QLatin1String("```"))
            lastCloser = i;
    }
    QStringList out;
    for (qsizetype i = 0; i < lines.size();) {
        if (!opensDiagram(lines.at(i)) || insideFence[static_cast<size_t>(i)]) {
            out.append(lines.at(i));
            ++i;
            continue;
        }
        const qsizetype end = rawBlockEnd(lines, i);
        const QStringList block = lines.mid(i, end - i);
        const QString source = sanitizeSource(block.join(QLatin1Char('\n')));
        if (!source.isEmpty() && isRenderableSource(source)) {
            out.append(QStringLiteral("```mermaid"));
            out.append(source);
            out.append(QStringLiteral("```"));
        } else {
            out.append(block);
        }
        i = end;
    }
    return out.join(QLatin1Char('\n'));
}

bool MermaidDiagramHelper::looksLikeMermaid(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const auto &p = mermaidPatterns();
    if (p.fencedMermaid.isMatch(t) || p.openFencedMermaid.isMatch(t))
        return true;
    return opensDiagram(t.section(QLatin1Char('\n'), 0, 0));
}

} // namespace orvane
