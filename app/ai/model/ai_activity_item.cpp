#include "app/ai/model/ai_activity_item.h"

namespace orvane {

AiExploreActivity AiExploreActivity::withDuration(qint64 ms) const
{
    AiExploreActivity copy = *this;
    copy.durationMs = ms;
    return copy;
}

QString toWire(AiDiffLineType type)
{
    switch (type) {
    case AiDiffLineType::add:
        return QStringLiteral("add");
    case AiDiffLineType::remove:
        return QStringLiteral("remove");
    case AiDiffLineType::context:
        break;
    }
    return QStringLiteral("context");
}

std::optional<AiDiffLineType> diffLineTypeFromWire(const QString &wire)
{
    if (wire == QLatin1String("context"))
        return AiDiffLineType::context;
    if (wire == QLatin1String("add"))
        return AiDiffLineType::add;
    if (wire == QLatin1String("remove"))
        return AiDiffLineType::remove;
    return std::nullopt;
}

AiActivityItemPtr AiActivityItem::ofExplore(AiExploreActivity explore)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_explore = std::move(explore);
    item->_kind = AiActivityKind::explore;
    return item;
}

AiActivityItemPtr AiActivityItem::ofFileDiff(AiFileDiffActivity fileDiff)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_fileDiff = std::move(fileDiff);
    item->_kind = AiActivityKind::fileDiff;
    return item;
}

AiActivityItemPtr AiActivityItem::ofCommand(AiCommandActivity command)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_command = std::move(command);
    item->_kind = AiActivityKind::command;
    return item;
}

AiActivityItemPtr AiActivityItem::ofStatus(AiStatusActivity status)
{
    auto item = std::make_shared<AiActivityItem>();
    item->_status = std::move(status);
    item->_kind = AiActivityKind::status;
    return item;
}

QString AiActivityItem::sealId() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    switch (_kind) {
    case AiActivityKind::explore: {
        const QString target = _explore->target.value_or(QString()).trimmed();
        return QStringLiteral("explore:") + (target.isEmpty() ? _explore->label : target);
    }
    case AiActivityKind::fileDiff: {
        const auto &d = *_fileDiff;
        const bool hasNew = d.newContent && !d.newContent->trimmed().isEmpty();
        return QStringLiteral("file:") + d.pathHint + QLatin1Char(':')
            + flag(d.additions > 0 || d.deletions > 0) + flag(!d.previewLines.isEmpty()) + flag(hasNew);
    }
    case AiActivityKind::command: {
        const QString id = _command->id.trimmed();
        return QStringLiteral("cmd:") + (id.isEmpty() ? _command->title : id);
    }
    case AiActivityKind::status:
        return QStringLiteral("status:") + _status->label;
    case AiActivityKind::codeReference:
        break;
    }
    return QStringLiteral("code:");
}

} // namespace orvane
