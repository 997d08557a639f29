/*
 * Runs a shared table of credential forms through the redaction of log text, and checks separately
 * which field names count as credentials.
 */
#include "app/core/secret_redaction.h"
#include "tests/fixtures/credential_forms.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(SecretRedactionTest, LogLinesMaskEveryCredentialForm)
{
    for (const CredentialForm &form : credentialForms()) {
        SCOPED_TRACE(form.label);
        EXPECT_EQ(SecretRedaction::redact(QString::fromUtf8(form.input)), form.expected(SecretRedaction::mask));
    }
}

TEST(SecretRedactionTest, MaskingTwiceChangesNothingMore)
{
    for (const CredentialForm &form : credentialForms()) {
        SCOPED_TRACE(form.label);
        // Text may pass through redaction more than once, so the replacement must not itself be
        // taken for a credential and masked again.
        const QString once = SecretRedaction::redact(QString::fromUtf8(form.input), QStringLiteral("<redacted>"));
        EXPECT_EQ(SecretRedaction::redact(once, QStringLiteral("<redacted>")), once);
    }
}

TEST(SecretRedactionTest, CredentialNamesIncludeHeadersAndLeaveLookAlikes)
{
    // "tokenizer", "author" and "keyboard" contain token, auth and key, so a plain substring
    // search would flag them. The true rows mix camel case, capitals, hyphens and underscores.
    const std::pair<const char *, bool> names[] = {
        {"Authorization", true}, {"Proxy-Authorization", true}, {"Cookie", true},      {"X-Api-Key", true},
        {"X-Goog-Signature", true}, {"sessionToken", true},     {"ID_TOKEN", true},    {"client_secret", true},
        {"Accept", false},       {"Content-Type", false},       {"tokenizer", false},  {"author", false},
        {"keyboard", false},     {"Host", false},
    };
    for (const auto &[name, credential] : names)
        EXPECT_EQ(SecretRedaction::isCredentialName(QString::fromLatin1(name)), credential) << name;
}
