#include "app/ai/model/unified_diff_apply_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QList>
#include <QStringList>

#include <limits>
#include <vector>

namespace orvane {
namespace {

enum class UnifiedOpKind { add, remove, context };

struct UnifiedOp {
    UnifiedOpKind kind = UnifiedOpKind::context;
    QString text;
};

struct UnifiedHunk {
    qint64 newStart = 1;
    // The new side's count as the header gives it.
    qint64 newCount = 1;
    std::vector<UnifiedOp> ops;
    // Lines of each side the header announces and the body has not shown
    // yet; a header without a count announces one line, as diff writes it.
    qint64 oldLeft = 1;
    qint64 newLeft = 1;

    bool bodyComplete() const { return oldLeft <= 0 && newLeft <= 0; }
    void take(UnifiedOpKind kind, QString text)
    {
        if (kind != UnifiedOpKind::add)
            --oldLeft;
        if (kind != UnifiedOpKind::remove)
            --newLeft;
        ops.push_back({kind, std::move(text)});
    }
};

qint64 unifiedHeaderCount(const QString &captured)
{
    if (captured.isEmpty())
        return 1;
    bool ok = false;
    const qint64 count = captured.toLongLong(&ok);
    return ok ? count : std::numeric_limits<qint64>::max();
}

std::vector<UnifiedHunk> parseUnifiedHunks(const QString &diff)
{
    static const AiTextPattern header(QStringLiteral("^@@\\s+-(\\d+)(?:,(\\d+))?\\s+\\+(\\d+)(?:,(\\d+))?\\s+@@"));
    std::vector<UnifiedHunk> hunks;
    QStringList lines = diff.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        if (line.startsWith(QLatin1String("@@"))) {
            if (const auto m = header.match(line); m.hasMatch()) {
                bool ok = false;
                const qint64 start = m.captured(3).toLongLong(&ok);
                UnifiedHunk hunk;
                // A start too large to read lies past any text.
                hunk.newStart = ok ? start : std::numeric_limits<qint64>::max();
                hunk.oldLeft = unifiedHeaderCount(m.captured(2));
                hunk.newLeft = unifiedHeaderCount(m.captured(4));
                hunk.newCount = hunk.newLeft;
                hunks.push_back(std::move(hunk));
            }
            continue;
        }
        if (hunks.empty())
            continue;
        UnifiedHunk &hunk = hunks.back();
        if (line.startsWith(QLatin1Char('\\')))
            continue;
        // Inside the body the header announced, "---x" is the removed line
        // "--x" and "+++x" the added line "++x"; only past it do they head
        // the next file.
        if (line.startsWith(QLatin1String("---")) && hunk.oldLeft <= 0)
            continue;
        if (line.startsWith(QLatin1String("+++")) && hunk.newLeft <= 0)
            continue;
        if (line.isEmpty()) {
            // The line break that ends the diff's last line, not a line.
            if (index == lines.size() - 1 && hunk.bodyComplete())
                continue;
            hunk.take(UnifiedOpKind::context, QString());
        } else if (line.startsWith(QLatin1Char('+'))) {
            hunk.take(UnifiedOpKind::add, line.mid(1));
        } else if (line.startsWith(QLatin1Char('-'))) {
            hunk.take(UnifiedOpKind::remove, line.mid(1));
        } else if (line.startsWith(QLatin1Char(' '))) {
            hunk.take(UnifiedOpKind::context, line.mid(1));
        } else {
            hunk.take(UnifiedOpKind::context, line);
        }
    }
    return hunks;
}

} // namespace

std::optional<QString> UnifiedDiffApplyHelper::reconstructBefore(const QString &after, const QString &diff)
{
    // Trimmed only to test for blankness: the last removed line keeps its
    // trailing blanks and a CRLF file its last carriage return.
    if (diff.trimmed().isEmpty())
        return std::nullopt;
    const std::vector<UnifiedHunk> hunks = parseUnifiedHunks(diff);
    if (hunks.empty())
        return std::nullopt;
    QStringList lines = after.split(QLatin1Char('\n'));
    const qsizetype afterLineCount = lines.size();
    // Every context and added line must be the after text's own line at its
    // place: a diff of some other text would otherwise rebuild a before text
    // that never existed.
    const auto matchesAt = [&lines](qint64 at, const QString &text) {
        return at >= 0 && at < lines.size() && lines.at(at) == text;
    };
    for (auto h = hunks.rbegin(); h != hunks.rend(); ++h) {
        if (h->newStart > afterLineCount)
            return std::nullopt;
        // An empty range names the line after which the change stands, not
        // the change's first line: "+1,0" removes after line 1, "+0,0"
        // before the first line.
        qint64 cursor = h->newCount == 0 ? h->newStart : h->newStart - 1;
        for (const auto &op : h->ops)
            cursor += op.kind == UnifiedOpKind::remove ? 0 : 1;
        for (auto op = h->ops.rbegin(); op != h->ops.rend(); ++op) {
            switch (op->kind) {
            case UnifiedOpKind::context:
                if (!matchesAt(cursor - 1, op->text))
                    return std::nullopt;
                --cursor;
                break;
            case UnifiedOpKind::add:
                if (!matchesAt(cursor - 1, op->text))
                    return std::nullopt;
                lines.removeAt(cursor - 1);
                --cursor;
                break;
            case UnifiedOpKind::remove:
                if (cursor < 0 || cursor > lines.size())
                    return std::nullopt;
                lines.insert(cursor, op->text);
                break;
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane
