#pragma once

#include "app/platform/phone_number_library.h"

#include <QHash>
#include <QSet>

namespace orvane {

// The phone-number library over libphonenumber's per-region metadata. Its
// caches belong to the thread that reads numbers (the UI thread).
class LibphonenumberLibrary final : public PhoneNumberLibrary {
public:
    LibphonenumberLibrary();

    bool hasRegion(const QString &region) const override;
    std::optional<PhoneNumberReading> parse(const QString &number, const QString &region) const override;
    QList<int> mobileLengths(const QString &region) const override;
    QString exampleMobileNumber(const QString &region) const override;
    std::optional<QString> formatNational(const QString &number, const QString &region) const override;

private:
    QSet<QString> m_regions;
    mutable QHash<QString, QList<int>> m_mobileLengths;
};

} // namespace orvane
