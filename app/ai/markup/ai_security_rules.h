#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// What of a text may be shown: the maker's product names become a neutral
// label and credentials are masked. Log masking is a separate concern
// (app/core/secret_redaction.h).
class AiSecurityRules {
public:
    // Every product name, also inside longer words, becomes "[Orvane app]".
    static QString redactProprietaryNames(const QString &text);
    // Private key blocks, Google API keys, bearer credentials and quoted key
    // assignments masked; an empty text unchanged.
    static QString redactSecrets(const QString &text);
    // redactSecrets applied to every text inside a decoded JSON value; keys
    // and other values are kept.
    static Json redactSecretsInValue(const Json &value);
};

} // namespace orvane
