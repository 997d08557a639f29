#include "app/core/secret_redaction.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(SecretRedactionTest, MasksCredentialValuesAndKeepsTheRest)
{
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        // File-store download addresses carry their access token.
        {"https://files.example.com/o/a%2Fb.png?alt=media&token=0f3a-77b9",
         "https://files.example.com/o/a%2Fb.png?alt=media&token=REDACTED"},
        {"https://x.example.com/p?key=AIzaSy123&q=cats", "https://x.example.com/p?key=REDACTED&q=cats"},
        {"https://x.example.com/p?api_secret=s3cr3t#frag", "https://x.example.com/p?api_secret=REDACTED#frag"},
        {"https://x.example.com/p?TOKEN=abc", "https://x.example.com/p?TOKEN=REDACTED"},
        {"https://x.example.com/p?access_token=a&id_token=b&refresh_token=c&client_secret=d",
         "https://x.example.com/p?access_token=REDACTED&id_token=REDACTED&refresh_token=REDACTED"
         "&client_secret=REDACTED"},
        // Addresses inside error texts, quoted or followed by more words.
        {"Error transferring https://h/x?token=abc - server replied: Forbidden",
         "Error transferring https://h/x?token=REDACTED - server replied: Forbidden"},
        {"url='https://h/x?sig=abc'", "url='https://h/x?sig=REDACTED'"},
        {"Authorization: Bearer eyJhbGciOi.J9.xyz-_ rest", "Authorization: Bearer REDACTED rest"},
        {"bearer abc/def+ghi=", "bearer REDACTED"},
        // Names that only end like a credential, and plain values, stay.
        {"https://h/x?monkey=banana&tokens=3&page=2", "https://h/x?monkey=banana&tokens=3&page=2"},
        {"token=abc without an address", "token=abc without an address"},
        {"https://h/x?token=", "https://h/x?token="},
        {"", ""},
        {"Bearer", "Bearer"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecretRedaction::redact(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}
