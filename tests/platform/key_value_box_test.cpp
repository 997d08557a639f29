/*
 * Runs KeyValueBox against real files in a temporary directory and compares what the box answers
 * from memory with what lies on disk. A write can be read back at once, while its effect on disk
 * is looked at after runTask(box->flush()) has returned, so a test has to flush before it inspects
 * saved values. The main file and its backup are checked together because opening falls back from
 * one to the other. Damage is made by writing raw bytes, and save failures by putting a folder in
 * the way.
 */
#include "app/core/errors.h"
#include "app/platform/key_value_box.h"
#include "app/platform/local_store_errors.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QByteArray kvTestReadAll(const QString &path)
{
    // A file that cannot be opened gives an empty array, which callers cannot tell from a file
    // with no content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE can only be used in a function returning void. When it fails it leaves this helper,
// not the calling test, which goes on with the failure recorded.
void kvTestWriteRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The mask drops the file type and keeps the permission bits: a regular file with st_mode 0100600
// gives 0600. The -1 for a failed stat equals no real mode, so a missing file fails a comparison.
int kvTestModeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Bytes that do not parse, or that parse to something other than an object, come back as an empty
// map, just as {} does.
QVariantMap kvTestJsonFile(const QString &path) { return QJsonDocument::fromJson(kvTestReadAll(path)).object().toVariantMap(); }


} // namespace

class KeyValueBoxTest : public ::testing::Test {
protected:
    // The handler is shared by the whole process, and one test installs a lambda that refers to
    // its own local vector. Resetting here keeps a later report from reaching a vector that is
    // gone.
    void TearDown() override { LocalStoreErrors::resetHandler(); }

    // The fixture does not create this subfolder, so a test that opens a box straight away also
    // covers creating it.
    QString folder() const { return m_dir.filePath(QStringLiteral("store")); }
    QString mainPath() const { return folder() + QStringLiteral("/box.gs"); }
    QString backupPath() const { return folder() + QStringLiteral("/box.bak"); }
    std::shared_ptr<KeyValueBox> openBox() { return runTask(KeyValueBox::open(QStringLiteral("box"), folder())); }

    QTemporaryDir m_dir;
};

TEST_F(KeyValueBoxTest, WritesAreReadableAtOnceAndSurviveReopening)
{
    auto box = openBox();
    EXPECT_EQ(box->filePath(), mainPath());
    EXPECT_EQ(kvTestJsonFile(mainPath()), QVariantMap()); // a new box starts as an empty file

    const QVariantMap nested{{"name", "Ada"}, {"tags", QVariantList{"a", 2, true}}};
    box->write(QStringLiteral("text"), QStringLiteral("héllo"));
    box->write(QStringLiteral("int"), 42);
    box->write(QStringLiteral("real"), 2.5);
    box->write(QStringLiteral("flag"), false);
    box->write(QStringLiteral("map"), nested);
    box->write(QStringLiteral("gone"), 1);
    // A null value is a valid QVariant of type Nullptr, unlike the invalid one read for a removed
    // key. Storing it therefore keeps the key present, which the checks on "nothing" and "gone"
    // tell apart.
    box->write(QStringLiteral("nothing"), QVariant::fromValue(nullptr));
    box->remove(QStringLiteral("gone"));

    // Before any save reached the disk.
    EXPECT_EQ(box->read(QStringLiteral("text")).toString(), QStringLiteral("héllo"));
    EXPECT_EQ(box->read(QStringLiteral("map")).toMap(), nested);
    EXPECT_FALSE(box->read(QStringLiteral("gone")).isValid());
    EXPECT_TRUE(box->hasData(QStringLiteral("nothing")));
    EXPECT_EQ(box->read(QStringLiteral("nothing")).typeId(), QMetaType::Nullptr);

    EXPECT_TRUE(runTask(box->flush()));
    // A successful flush leaves the same bytes in both files.
    EXPECT_EQ(kvTestReadAll(mainPath()), kvTestReadAll(backupPath()));
    box.reset();

    auto reopened = openBox();
    // The keys are expected in alphabetical order, although "text" was written first and "flag"
    // fourth.
    EXPECT_EQ(reopened->getKeys(), QStringList({"flag", "int", "map", "nothing", "real", "text"}));
    EXPECT_EQ(reopened->read(QStringLiteral("int")).toLongLong(), 42);
    EXPECT_EQ(reopened->read(QStringLiteral("real")).toDouble(), 2.5);
    // The type is compared, not the value, because toBool() on a missing key would also give
    // false.
    EXPECT_EQ(reopened->read(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    // The 2 inside the list may come back from JSON as another numeric type. QVariant compares
    // numbers by value, so the maps are still equal.
    EXPECT_EQ(reopened->read(QStringLiteral("map")).toMap(), nested);
    EXPECT_EQ(reopened->read(QStringLiteral("nothing")).typeId(), QMetaType::Nullptr);

    reopened->erase();
    EXPECT_TRUE(runTask(reopened->flush()));
    EXPECT_EQ(kvTestJsonFile(mainPath()), QVariantMap());
}

TEST_F(KeyValueBoxTest, ValueJsonCannotHoldIsRefusedAndNothingStored)
{
    auto box = openBox();
    // A good value goes in first under the same key, so a refused write that had cleared or
    // replaced it would show at the end.
    box->write(QStringLiteral("when"), QStringLiteral("kept"));
    // The last value is a list with a URL inside, which shows that the check looks into containers
    // and not just at the outer type.
    for (const QVariant &bad : {QVariant(QDateTime::fromMSecsSinceEpoch(0)), QVariant(QByteArray("raw")),
                                QVariant(qQNaN()), QVariant(QVariantList{QVariant(QUrl("https://x"))})}) {
        try {
            box->write(QStringLiteral("when"), bad);
            ADD_FAILURE() << "accepted " << bad.typeName();
        } catch (const OrvaneError &e) {
            EXPECT_EQ(e.kind(), OrvaneError::Kind::Argument);
        }
    }
    EXPECT_EQ(box->read(QStringLiteral("when")).toString(), QStringLiteral("kept"));
    // The refused writes must not spoil the next save either.
    EXPECT_TRUE(runTask(box->flush()));
}

TEST_F(KeyValueBoxTest, DamagedFilesAreRecoveredOrSetAside)
{
    // setAside says whether a box.gs.corrupt-* copy of the main file is expected after opening.
    struct Case {
        const char *name;
        QByteArray main;    // empty: no main file
        QByteArray backup;  // empty: no backup file
        QVariantMap expected;
        bool setAside;
    };
    const QVariantMap good{{"k", "from backup"}};
    // The main file wins when it parses to an object, otherwise the backup is used. A copy is set
    // aside when neither helps and the main file has something in it: "{oops" with a bad backup is
    // kept, while a lone " " just gives an empty box.
    const std::vector<Case> cases{
        {"main good", R"({"k":"main"})", R"({"k":"old"})", {{"k", "main"}}, false},
        {"main corrupt, backup good", R"({"k": "trunc)", R"({"k":"from backup"})", good, false},
        {"main not an object, backup good", "[1,2]", R"({"k":"from backup"})", good, false},
        {"main blank, backup good", "  \n", R"({"k":"from backup"})", good, false},
        {"main corrupt, backup corrupt", "{oops", "{also", {}, true},
        {"main corrupt, no backup", "\x01\x02garbage", "", {}, true},
        {"main blank, no backup", " ", "", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one temporary directory. Without this, a backup or a set-aside copy from
        // an earlier case would change the result of the next.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        if (!c.main.isEmpty())
            kvTestWriteRaw(mainPath(), c.main);
        if (!c.backup.isEmpty())
            kvTestWriteRaw(backupPath(), c.backup);

        // Capturing has to start before the box is opened, or a message logged while opening would
        // be missed.
        LogCapture logs;
        auto box = openBox();
        EXPECT_EQ(box->getValues(), c.expected);
        ASSERT_TRUE(runTask(box->flush()));
        // The main file is whole again and says what the box holds.
        EXPECT_EQ(kvTestJsonFile(mainPath()), c.expected);

        const QStringList aside =
            QDir(folder()).entryList({QStringLiteral("box.gs.corrupt-*")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(aside.size(), c.setAside ? 1 : 0);
        if (c.setAside && !aside.isEmpty()) {
            // The damaged bytes are kept for whoever wants to look at them.
            EXPECT_EQ(kvTestReadAll(folder() + QLatin1Char('/') + aside.first()), c.main);
            EXPECT_EQ(logs.count(QStringLiteral("and its backup are unreadable")), 1);
        }
    }
}

TEST_F(KeyValueBoxTest, FolderAndFilesArePrivateToTheUser)
{
    // Folder and main file start out readable by others, so the test shows that existing modes are
    // tightened, not just that new files are made private. The explicit chmod calls make the
    // starting modes independent of the umask.
    QDir().mkpath(folder());
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    kvTestWriteRaw(mainPath(), R"({"a":1})");
    ::chmod(QFile::encodeName(mainPath()).constData(), 0644);

    auto box = openBox();
    box->write(QStringLiteral("b"), 2);
    ASSERT_TRUE(runTask(box->flush()));
    EXPECT_EQ(kvTestModeOf(folder()), 0700);
    EXPECT_EQ(kvTestModeOf(mainPath()), 0600);
    EXPECT_EQ(kvTestModeOf(backupPath()), 0600);

    // A box created from nothing is private as well.
    auto other = runTask(KeyValueBox::open(QStringLiteral("fresh"), folder() + QStringLiteral("/deeper")));
    EXPECT_EQ(kvTestModeOf(folder() + QStringLiteral("/deeper")), 0700);
    EXPECT_EQ(kvTestModeOf(other->filePath()), 0600);
}

TEST_F(KeyValueBoxTest, FailedSaveIsReportedAndRetriedByTheNextFlush)
{
    std::vector<QString> reported;
    LocalStoreErrors::setHandler([&](std::exception_ptr error) { reported.push_back(errorText(error)); });
    auto box = openBox();
    // A folder where the file belongs makes the atomic rename fail.
    QFile::remove(mainPath());
    // mkpath cannot make a folder where a file exists, so the file that opening the box left there
    // is removed first.
    QDir().mkpath(mainPath());

    LogCapture logs;
    box->write(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_FALSE(runTask(box->flush()));
    // One failed save shows up in three ways: flush gives false, the handler gets one error and
    // the log gets one line.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported.front().startsWith(QStringLiteral("FileSystemException: "))) << reported.front().toStdString();
    EXPECT_EQ(logs.count(QStringLiteral("KeyValueBox: saving box failed: ")), 1);
    EXPECT_EQ(box->read(QStringLiteral("k")).toString(), QStringLiteral("v")); // still in memory

    QDir(mainPath()).removeRecursively();
    // Nothing is written between the two flushes, so a failed save has to leave the value pending
    // for this one to put it on disk.
    EXPECT_TRUE(runTask(box->flush()));
    EXPECT_EQ(kvTestJsonFile(mainPath()), (QVariantMap{{"k", "v"}}));
}

TEST_F(KeyValueBoxTest, UnopenableFolderFailsTheOpen)
{
    // No folder can be created below a regular file, so opening has to fail whatever the user's
    // rights are.
    kvTestWriteRaw(m_dir.filePath(QStringLiteral("plain-file")), "x");
    EXPECT_THROW(runTask(KeyValueBox::open(QStringLiteral("box"), m_dir.filePath(QStringLiteral("plain-file/sub")))),
                 OrvaneError);
}
