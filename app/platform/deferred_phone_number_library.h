#pragma once

#include "app/platform/phone_number_library.h"

#include <QStringList>

#include <memory>

namespace orvane {

// The program's phone-number library: the library's plans with their
// protobuf and absl libraries are a module of the program (see
// ProgramModule), loaded when a number is first read, so every start that
// reads none never maps them. A module that cannot be loaded fails that
// call and every later one with the same "Bad state" reason.
class DeferredPhoneNumberLibrary final : public PhoneNumberLibrary {
public:
    // The module's one entry: fills `library` with the module's library.
    using ModuleEntry = void (*)(std::shared_ptr<PhoneNumberLibrary> *library);
    static constexpr const char *kModuleName = "orvane_phone_numbers";
    static constexpr const char *kModuleEntry = "orvanePhoneNumberLibrary";

    // Looks for the module in `folders`; none: in ProgramModule::folders().
    explicit DeferredPhoneNumberLibrary(QStringList folders = {}) : m_folders(std::move(folders)) {}

    bool hasRegion(const QString &region) const override;
    std::optional<PhoneNumberReading> parse(const QString &number, const QString &region) const override;
    QList<int> mobileLengths(const QString &region) const override;
    QString exampleMobileNumber(const QString &region) const override;
    std::optional<QString> formatNational(const QString &number, const QString &region) const override;

private:
    const PhoneNumberLibrary &_library() const;

    QStringList m_folders;
    mutable std::shared_ptr<PhoneNumberLibrary> m_loaded;
    mutable QString m_failure;
};

} // namespace orvane
