/*
 * Converts one release-library record between the document store's variant map and the typed
 * struct. Reading is lenient: fromMap fills the struct field by field, and the two local helpers
 * turn an unusable number into 0 and an unusable date into the current time. Writing doesn't
 * mirror this exactly, because toMap leaves the id out and the code that saves a record must pass
 * it to the store separately. toString builds on toMap, so its JSON text lacks the id as well.
 */
#include "app/release/app_release_library_artifact_model.h"

#include "app/core/clock.h"
#include "app/core/map_readers.h"
#include "app/platform/backend/timestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

// Integers are taken before reals so that they don't pass through a double. A real loses its
// fraction (12.9 gives 12), the text "2048" gives 2048, and text such as "2 KB" gives 0.
qint64 libraryReadInt(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value))
        return integerFromReal(value.toDouble(), IntegerFromReal::Truncate).value_or(0);
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Text dates aren't parsed; they fall through to the clock like a missing value. Reading such a
// record twice can therefore give two models that compare unequal.
QDateTime libraryReadDate(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Timestamp>())
        return value.value<Timestamp>().toDateTime().toUTC();
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime().toUTC();
    return Clock::instance().now();
}

} // namespace

AppReleaseLibraryArtifactModel AppReleaseLibraryArtifactModel::fromMap(const QVariantMap &map)
{
    AppReleaseLibraryArtifactModel model;
    model.artifactId = readStringOr(map, QStringLiteral("uid"));
    model.platform = readStringOr(map, QStringLiteral("platform"));
    model.version = readStringOr(map, QStringLiteral("version"));
    model.fileName = readStringOr(map, QStringLiteral("fileName"));
    model.storagePath = readStringOr(map, QStringLiteral("storagePath"));
    model.sizeBytes = libraryReadInt(map.value(QStringLiteral("sizeBytes")));
    model.builtAt = libraryReadDate(map.value(QStringLiteral("builtAt")));
    model.builtByUid = readStringOr(map, QStringLiteral("builtByUid"));
    model.builtByDisplayName = readStringOr(map, QStringLiteral("builtByDisplayName"), QStringLiteral("Admin"));
    model.hostLabel = readStringOr(map, QStringLiteral("hostLabel"), QStringLiteral("other"));
    return model;
}

// The library listing sorts on "builtAt", so keep writing it as a timestamp: Firestore sorts
// values of different types in separate groups.
QVariantMap AppReleaseLibraryArtifactModel::toMap() const
{
    return {
        {QStringLiteral("platform"), platform},
        {QStringLiteral("version"), version},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("storagePath"), storagePath},
        {QStringLiteral("sizeBytes"), sizeBytes},
        {QStringLiteral("builtAt"), QVariant::fromValue(Timestamp::fromDateTime(builtAt))},
        {QStringLiteral("builtByUid"), builtByUid},
        {QStringLiteral("builtByDisplayName"), builtByDisplayName},
        {QStringLiteral("hostLabel"), hostLabel},
    };
}

QString AppReleaseLibraryArtifactModel::toString() const
{
    QVariantMap shown = toMap();
    // Swaps the Timestamp, a type JSON has no form for, for ISO text in UTC before the conversion.
    shown.insert(QStringLiteral("builtAt"), builtAt.toUTC().toString(Qt::ISODateWithMs));
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(shown)).toJson(QJsonDocument::Compact));
}

} // namespace orvane
