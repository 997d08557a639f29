#pragma once

#include <QString>

namespace orvane {

// The hosted local-storage package breaks web builds compiled to
// WebAssembly; generated projects use their own copy under
// "packages/get_storage" instead.
class GetStorageWasmCompatHelper {
public:
    // The manifest with "get_storage" pointed at "packages/get_storage": a
    // version-pinned entry (or a block of another form) is replaced in
    // place, a missing one is inserted before "  # FireBase" (else after the
    // "flutter_riverpod" line, else before "dev_dependencies:", else at the
    // end). A manifest that already points there comes back unchanged.
    static QString rewritePubspec(const QString &pubspec);
    static bool usesVendoredPath(const QString &pubspec);
    // The source imports the old browser library.
    static bool htmlUsesDartHtml(const QString &source);
};

} // namespace orvane
