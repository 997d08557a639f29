/*
 * Forwards phone-number queries to a library that lives in a separately loaded module. Each public
 * method goes through _library(), so whichever is called first pays for the load, and any of them
 * can throw if it fails.
 */
#include "app/platform/deferred_phone_number_library.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/program_module.h"

namespace orvane {

const PhoneNumberLibrary &DeferredPhoneNumberLibrary::_library() const
{
    if (m_loaded)
        return *m_loaded;
    // An empty failure text means no attempt has failed yet. After a failed one the stored text is
    // thrown again without another load, so a module that appears later is not picked up by this
    // object.
    if (m_failure.isEmpty()) {
        m_loaded = ProgramModule::make<PhoneNumberLibrary>(QLatin1String(kModuleName), kModuleEntry, m_folders,
                                                           QStringLiteral("phone number module"), &m_failure);
        if (!m_loaded)
            log(QStringLiteral("Phone number library not available: ") + m_failure);
    }
    if (!m_loaded)
        throw OrvaneError(OrvaneError::Kind::State, m_failure);
    return *m_loaded;
}

bool DeferredPhoneNumberLibrary::hasRegion(const QString &region) const
{
    return _library().hasRegion(region);
}

std::optional<PhoneNumberReading> DeferredPhoneNumberLibrary::parse(const QString &number, const QString &region) const
{
    return _library().parse(number, region);
}

QList<int> DeferredPhoneNumberLibrary::mobileLengths(const QString &region) const
{
    return _library().mobileLengths(region);
}

QString DeferredPhoneNumberLibrary::exampleMobileNumber(const QString &region) const
{
    return _library().exampleMobileNumber(region);
}

std::optional<QString> DeferredPhoneNumberLibrary::formatNational(const QString &number, const QString &region) const
{
    return _library().formatNational(number, region);
}

} // namespace orvane
