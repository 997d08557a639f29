/*
 * Turns a project file record into ordered key and value pairs, and into one line of text built
 * from those same pairs, so a field added to toMap() shows up in toString() as well.
 */
#include "app/platform/file_model.h"

#include "app/platform/backend/timestamp.h"

#include <QStringList>

namespace orvane {

QList<std::pair<QString, QVariant>> FileModel::toMap() const
{
    return {
        {QStringLiteral("uid"), uid},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("path"), path},
        {QStringLiteral("content"), content},
        {QStringLiteral("language"), language},
        {QStringLiteral("updatedAt"), QVariant::fromValue(Timestamp::fromDateTime(updatedAt))},
    };
}

QString FileModel::toString() const
{
    QStringList pairs;
    for (const auto &[key, value] : toMap()) {
        QString text;
        // A Timestamp is a custom type inside the QVariant, so its parts are written out: 5
        // seconds and 250000000 nanoseconds print as Timestamp(seconds=5, nanoseconds=250000000).
        if (value.metaType() == QMetaType::fromType<Timestamp>()) {
            const Timestamp stamp = value.value<Timestamp>();
            text = QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)").arg(stamp.seconds()).arg(stamp.nanoseconds());
        } else {
            text = value.toString();
        }
        pairs.append(key + QStringLiteral(": ") + text);
    }
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace orvane
