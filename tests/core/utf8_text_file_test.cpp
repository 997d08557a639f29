#include "app/core/text_file_codec.h"
#include "app/core/utf8_text_file.h"
#include "tests/ai/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

namespace {

struct Utf8FileCase {
    const char *name;
    QByteArray bytes;
    std::optional<QString> text;
};

} // namespace

// What the readers get: the text after a byte-order mark, or none for bytes
// that are not UTF-8; the file itself is never changed by a read, and the
// codec that saves edited text writes the mark back byte for byte.
TEST(Utf8TextFileTest, ReadsTextWithoutTheMarkAndLeavesTheFileAsItWas)
{
    const Utf8FileCase cases[] = {
        {"plain", QByteArray("---\nname: a\n"), QStringLiteral("---\nname: a\n")},
        {"mark", QByteArray("\xef\xbb\xbf---\nname: a\n"), QStringLiteral("---\nname: a\n")},
        {"only a mark", QByteArray("\xef\xbb\xbf"), QString()},
        {"a second mark stays a character", QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "a"),
         QStringLiteral("\ufeffa")},
        {"not UTF-8", QByteArray("a\xff" "b"), std::nullopt},
    };
    QTemporaryDir dir;
    for (const Utf8FileCase &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const std::optional<QString> text = readUtf8TextFile(path);
        EXPECT_EQ(text, c.text) << c.name;
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), c.bytes) << c.name;
        if (text) {
            EXPECT_EQ(TextFileCodec::encode(*text, TextFileCodec::formOfFile(path)), c.bytes) << c.name;
        }
    }
    EXPECT_EQ(readUtf8TextFile(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}
