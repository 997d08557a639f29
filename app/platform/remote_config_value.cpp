/*
 * Converts configuration values between their stored text and typed readings; a text that cannot
 * be read gives 0 or false, never an error.
 */
#include "app/platform/remote_config_value.h"

namespace orvane {

qint64 RemoteConfigValue::asInt() const
{
    bool ok = false;
    const qint64 value = m_text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

bool RemoteConfigValue::asBool() const
{
    // Unlike asInt(), this reader does not trim, so "true" with a leading space reads as false.
    static const QSet<QString> trueTexts{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("t"),
                                         QStringLiteral("yes"), QStringLiteral("y"), QStringLiteral("on")};
    return trueTexts.contains(m_text.toLower());
}

QString RemoteConfigValue::textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace orvane
