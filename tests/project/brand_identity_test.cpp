/*
 * Checks when ProjectBrandIdentityHelper writes, locks or leaves alone a project's identity file,
 * with a fresh temporary folder as the project for each test. The tests go through ensure(), which
 * returns true where the file is written and false where it is left as it was. They compare the
 * raw bytes as well as the parsed values, so a needless rewrite with other contents is noticed.
 */
#include "app/project/project_brand_identity_helper.h"

#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class BrandIdentityTest : public ::testing::Test {
protected:
    QString file() const { return QDir(dir.path()).filePath(ProjectBrandIdentityHelper::relativePath); }
    QByteArray contents() const
    {
        // A file that cannot be opened gives empty bytes, the same as an empty file, so tests
        // check existence separately.
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void put(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A null root stands for the test's own folder, while a blank one that is not null is passed
    // on unchanged. The title is given with spaces around it and is expected in the file without
    // them.
    bool ensure(const QString &lockBrief, const QString &root = QString(), const QString &id = QStringLiteral("p1"))
    {
        return test::runTask(ProjectBrandIdentityHelper::ensureIdentityDna(
            QStringLiteral("A shop for plants"), id, QStringLiteral(" Leafy "), root.isNull() ? dir.path() : root,
            QStringLiteral("flutter_app"), lockBrief));
    }

    QTemporaryDir dir;
};

TEST_F(BrandIdentityTest, WritesOnceThenLocksOnTheFirstRequest)
{
    // A blank root or a blank id is refused before anything is written.
    EXPECT_FALSE(ensure(QString(), QStringLiteral("  ")));
    EXPECT_FALSE(ensure(QString(), QString(), QStringLiteral(" ")));
    EXPECT_FALSE(QFileInfo::exists(file()));

    ASSERT_TRUE(ensure(QString()));
    const QByteArray first = contents();
    EXPECT_TRUE(first.endsWith("}\n"));
    EXPECT_TRUE(first.startsWith("{\n  \"identityDna\": {\n    \"seed\": "));
    const Json written = Json::parse(first.toStdString());
    EXPECT_EQ(written["identityDna"]["lockedFromRequest"], Json(false));
    EXPECT_EQ(written["appTitle"], Json("Leafy"));
    EXPECT_EQ(written["colorWorld"], written["identityDna"]["colorWorld"]);

    // Unlocked and no request: nothing to do.
    EXPECT_FALSE(ensure(QStringLiteral("   ")));
    EXPECT_EQ(contents(), first);

    // The first request regenerates and locks; values set by others stay.
    put(R"({"agentNote":"keep me","identityDna":{"seed":1,"lockedFromRequest":false},"colorWorld":"custom",)"
        R"("appTitle":42,"legacySeed":9007199254740993})");
    ASSERT_TRUE(ensure(QStringLiteral("A calm green shop")));
    const QByteArray locked = contents();
    const Json relocked = Json::parse(locked.toStdString());
    EXPECT_EQ(relocked["identityDna"]["lockedFromRequest"], Json(true));
    EXPECT_EQ(relocked["colorWorld"], Json("custom"));
    EXPECT_EQ(relocked["appTitle"], Json(42));
    // A double would round this number to 9007199254740992, so it has to pass through the rewrite
    // as an integer.
    EXPECT_EQ(relocked["legacySeed"].get<std::uint64_t>(), 9007199254740993ULL);
    EXPECT_EQ(relocked.begin().key(), "agentNote");

    // Once locked, a later request changes nothing, down to the last byte.
    EXPECT_FALSE(ensure(QStringLiteral("Now make it red")));
    EXPECT_EQ(contents(), locked);
}

TEST_F(BrandIdentityTest, AFileThatCannotBeReadIsNeverRewritten)
{
    // A folder where the file should be: the read fails, which is not a
    // missing file.
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(ensure(QStringLiteral("request")));
    EXPECT_TRUE(QFileInfo(file()).isDir());

    QDir(file()).removeRecursively();
    put("not json");
    // Text that can be read but not parsed is replaced, even without a request, unlike the failed
    // read above.
    EXPECT_TRUE(ensure(QString()));
    EXPECT_TRUE(ProjectBrandIdentityHelper::readJson(dir.path()).has_value());
}

TEST_F(BrandIdentityTest, AnOrvaneFolderLinkedOutOfTheProjectIsNeitherReadNorWritten)
{
    // The project's files come from the agent's workspace: a linked folder
    // must not carry the identity into, or out of, a folder elsewhere.
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), QDir(dir.path()).filePath(QStringLiteral(".orvane"))));
    QFile planted(QDir(outside.path()).filePath(QStringLiteral("brand-identity.json")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(R"({"identityDna":{"lockedFromRequest":false}})");
    // Closing flushes the text to disk before the helper could look at it.
    planted.close();

    EXPECT_FALSE(ProjectBrandIdentityHelper::readJson(dir.path()).has_value());
    EXPECT_FALSE(ensure(QStringLiteral("A calm green shop")));
    // Hidden files are listed too, so any extra file left in the outside folder would show.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("brand-identity.json")});
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray(R"({"identityDna":{"lockedFromRequest":false}})"));
}

} // namespace
} // namespace orvane
