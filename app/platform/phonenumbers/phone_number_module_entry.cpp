// The entry of the phone number module (see DeferredPhoneNumberLibrary).

#include "app/platform/deferred_phone_number_library.h"
#include "app/platform/phonenumbers/libphonenumber_library.h"

extern "C" Q_DECL_EXPORT void orvanePhoneNumberLibrary(std::shared_ptr<orvane::PhoneNumberLibrary> *library)
{
    static_assert(std::is_same_v<decltype(&orvanePhoneNumberLibrary), orvane::DeferredPhoneNumberLibrary::ModuleEntry>);
    *library = std::make_shared<orvane::LibphonenumberLibrary>();
}
