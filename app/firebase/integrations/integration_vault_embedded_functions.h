#pragma once

namespace orvane {

// "getIntegrationVault" and "putIntegrationVault" of the embedded back end,
// answered in process for the verified caller. The secrets live in the
// machine's secure store under the caller's id, never in the document
// database; storing an empty object clears an entry.
class IntegrationVaultEmbeddedFunctions {
public:
    static void install();
};

} // namespace orvane
