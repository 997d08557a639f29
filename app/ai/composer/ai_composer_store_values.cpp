#include "app/ai/composer/ai_composer_store_values.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"

#include <QLocale>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace orvane {

bool AiComposerStoreValues::isMap(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

bool AiComposerStoreValues::isList(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

std::optional<QString> AiComposerStoreValues::textForm(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return value.toString();
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isIntegerVariant(value))
        return QString::number(value.toLongLong());
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        if (const std::optional<qint64> whole = integerFromReal(number))
            return QString::number(*whole);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

std::optional<qint64> AiComposerStoreValues::roundedNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Bool || !isNumberVariant(value))
        return std::nullopt;
    return integerFromNumber(value, IntegerFromReal::Round);
}

KeyValueBox *AiComposerStoreValues::openBox(GetStorageHelper &storage)
{
    if (!storage.isReady())
        return nullptr;
    try {
        return &storage.getStorage();
    } catch (...) {
        return nullptr;
    }
}

void AiComposerStoreValues::writeQuietly(KeyValueBox &box, const QString &key, const QVariant &value,
                                         const char *operation)
{
    try {
        box.write(key, value);
    } catch (const std::exception &error) {
        log(QString::fromLatin1(operation) + QStringLiteral(" failed: ") + errorText(error));
    }
}

void AiComposerStoreValues::removeQuietly(KeyValueBox &box, const QString &key, const char *operation)
{
    try {
        box.remove(key);
    } catch (const std::exception &error) {
        log(QString::fromLatin1(operation) + QStringLiteral(" failed: ") + errorText(error));
    }
}

} // namespace orvane
