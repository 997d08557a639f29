#pragma once

#include <QString>

namespace orvane {

// The hosted local-storage package breaks web builds compiled to
// WebAssembly; generated projects use their own copy under
// "packages/get_storage" instead.
class GetStorageWasmCompatHelper {
public:
    // The manifest with "get_storage" pointed at "packages/get_storage": an
    // existing entry of another form is replaced in place, a missing one is
    // inserted before "  # FireBase" (else after the "flutter_riverpod"
    // line, else before "dev_dependencies:", else at the end). A manifest
    // that already points there comes back unchanged.
    static QString rewritePubspec(const QString &pubspec);
};

} // namespace orvane
