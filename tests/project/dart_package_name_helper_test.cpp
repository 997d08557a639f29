#include "app/toolchain/dart_package_name_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(DartPackageNameHelperTest, ManifestNameIsRepairedOnlyWhenInvalid)
{
    struct Case {
        const char *content;
        const char *expected;
    };
    const Case cases[] = {
        // Valid already: unchanged, byte for byte.
        {"name: my_app\nversion: 1.0.0\n", "name: my_app\nversion: 1.0.0\n"},
        // Only the first "name:" line at the start of a line counts.
        {"description: x\nname: 9lives\nname: other\n", "description: x\nname: app_9lives\nname: other\n"},
        {"name:   Class # comment\n", "name: class_app # comment\n"},
        {"  name: Indented\n", "  name: Indented\n"},
        {"version: 1.0.0\n", "version: 1.0.0\n"},
        // A value the rules empty falls back.
        {"name: __\n", "name: fallback_pkg\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DartPackageNameHelper::sanitizePubspecContent(QString::fromUtf8(c.content),
                                                                QStringLiteral("fallback_pkg")),
                  QString::fromUtf8(c.expected))
            << c.content;
    }
}
