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
    std::vector<UnifiedOp> ops;
};

std::vector<UnifiedHunk> parseUnifiedHunks(const QString &diff)
{
    static const AiTextPattern header(QStringLiteral("^@@\\s+-(\\d+)(?:,(\\d+))?\\s+\\+(\\d+)(?:,(\\d+))?\\s+@@"));
    std::vector<UnifiedHunk> hunks;
    for (const QString &line : diff.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@@"))) {
            if (const auto m = header.match(line); m.hasMatch()) {
                bool ok = false;
                const qint64 start = m.captured(3).toLongLong(&ok);
                // A start too large to read lies past any text.
                hunks.push_back({ok ? start : std::numeric_limits<qint64>::max(), {}});
            }
            continue;
        }
        if (hunks.empty())
            continue;
        if (line.startsWith(QLatin1String("---")) || line.startsWith(QLatin1String("+++"))
            || line.startsWith(QLatin1Char('\\')))
            continue;
        auto &ops = hunks.back().ops;
        if (line.isEmpty())
            ops.push_back({UnifiedOpKind::context, QString()});
        else if (line.startsWith(QLatin1Char('+')))
            ops.push_back({UnifiedOpKind::add, line.mid(1)});
        else if (line.startsWith(QLatin1Char('-')))
            ops.push_back({UnifiedOpKind::remove, line.mid(1)});
        else if (line.startsWith(QLatin1Char(' ')))
            ops.push_back({UnifiedOpKind::context, line.mid(1)});
        else
            ops.push_back({UnifiedOpKind::context, line});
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
    for (auto h = hunks.rbegin(); h != hunks.rend(); ++h) {
        if (h->newStart > afterLineCount)
            return std::nullopt;
        qint64 cursor = h->newStart - 1;
        for (const auto &op : h->ops)
            cursor += op.kind == UnifiedOpKind::remove ? 0 : 1;
        for (auto op = h->ops.rbegin(); op != h->ops.rend(); ++op) {
            switch (op->kind) {
            case UnifiedOpKind::context:
                --cursor;
                break;
            case UnifiedOpKind::add:
                if (cursor - 1 < 0 || cursor - 1 >= lines.size())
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
