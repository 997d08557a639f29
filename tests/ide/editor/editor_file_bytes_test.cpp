#include "app/ide/editor/binary_asset_editor_placeholder.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/project/project_workspace_helper.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

#include <QLabel>

#include <sys/inotify.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QByteArray fileBytesOnDisk(const EditorHostProject &project, const QString &relative)
{
    QFile in(QDir(project.root()).filePath(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<absent>");
}

// The editor zone over a local project with the real code editor and the
// project's own writer: what reaches the disk is what a user's save writes.
class EditorFileBytesTest : public RuruvEditorTest {
protected:
    void open(const QString &path, bool autoSave = false)
    {
        project.world->autoSave = autoSave;
        project.world->writeText = [world = project.world.get()](QString text, QString root, QString relative,
                                                                 bool flushToDisk) {
            world->writes.append({text, relative, flushToDisk});
            return ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(text), std::move(root),
                                                                          std::move(relative), false, true,
                                                                          flushToDisk);
        };
        project.select({path}, path);
        zone = std::make_unique<DevelopmentEditorWidget>(project.session, editorHostSources(project.world));
        zone->resize(900, 600);
        zone->show();
        QApplication::setActiveWindow(zone.get());
        (void)QTest::qWaitForWindowExposed(zone.get());
        frames(4);
    }
    OrvaneRuruvEditorWidget *code() const { return dynamic_cast<OrvaneRuruvEditorWidget *>(zone->codeBody()); }
    void typeAt(qint64 offset, const QString &keys)
    {
        code()->editor()->codeField()->setFocus(Qt::OtherFocusReason);
        code()->controller()->setSelectionSilently(EditorSelection::collapsed(offset));
        QTest::keyClicks(code()->editor()->codeField(), keys);
        frames(2);
    }
    void TearDown() override
    {
        zone.reset();
        RuruvEditorTest::TearDown();
    }

    std::unique_ptr<DevelopmentEditorWidget> zone;
};

struct MarkedSaveCase {
    const char *name;
    std::vector<std::pair<qint64, QString>> typing; // caret offset, then keys
    QString edited;
    bool autoSave = false; // else the explicit save of every pending edit
};

const QByteArray kZoneMark("\xEF\xBB\xBF");

TEST_F(EditorFileBytesTest, AFileWithAByteOrderMarkIsSavedWithTheMarkBeforeTheEditedText)
{
    const QString text = QStringLiteral("ab\ncd\nef\n");
    const MarkedSaveCase cases[] = {
        {"line 1 column 1", {{0, QStringLiteral("X")}}, QStringLiteral("Xab\ncd\nef\n")},
        {"line 2", {{3, QStringLiteral("Y")}}, QStringLiteral("ab\nYcd\nef\n")},
        {"line 3", {{7, QStringLiteral("Z")}}, QStringLiteral("ab\ncd\neZf\n")},
        {"lines 1, 2 and 3", {{0, QStringLiteral("X")}, {4, QStringLiteral("Y")}, {8, QStringLiteral("Z")}},
         QStringLiteral("Xab\nYcd\nZef\n")},
        {"line 1 column 1, saved automatically", {{0, QStringLiteral("X")}}, QStringLiteral("Xab\ncd\nef\n"), true},
    };
    int index = 0;
    for (const MarkedSaveCase &c : cases) {
        // A file of its own per case: the session keeps what it last wrote
        // to each file and leaves one that changed since alone.
        const QString path = QStringLiteral("lib/marked_%1.dart").arg(++index);
        project.write(path, kZoneMark + text.toUtf8());
        open(path, c.autoSave);
        ASSERT_NE(code(), nullptr) << c.name;
        ASSERT_EQ(code()->controller()->text(), text) << c.name << ": the mark is not a character of the text";
        for (const auto &[offset, keys] : c.typing)
            typeAt(offset, keys);
        EXPECT_EQ(code()->controller()->text(), c.edited) << c.name;
        ASSERT_EQ(project.session.editedContentForPath(path), std::optional<QString>(c.edited)) << c.name;

        if (c.autoSave) {
            clock.advance(ControllerIdeSession::diskSaveDebounceMs);
            ASSERT_TRUE(pumpUntil([&] { return !project.session.isPathDirty(path); })) << c.name;
        } else {
            runTask(project.session.flushPendingDiskSaves());
        }
        EXPECT_EQ(fileBytesOnDisk(project, path), kZoneMark + c.edited.toUtf8()) << c.name;
        zone.reset();
        project.session.closeFile(path);
        frames(2);
    }
}

// A file whose bytes are not text shows why it is not opened, and nothing
// it is given is written over it: no empty editor takes typing that is then
// lost, and no decoded copy with replacement characters is ever saved.
TEST_F(EditorFileBytesTest, AFileThatIsNotTextOpensAsANoticeAndStaysAsItWas)
{
    struct Case {
        const char *name;
        QString path;
        QByteArray bytes;
        QString note;
    };
    const QString undecodable = QStringLiteral(
        "This file is not valid UTF-8 text. It cannot be edited here, so its bytes are left as they are.");
    const Case cases[] = {
        {"invalid UTF-8 between lines", QStringLiteral("notes.txt"), QByteArray("one\n\xFF\xFE\xC3\x28\nthree\n"),
         undecodable},
        {"a program", QStringLiteral("bin/tool"), QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10),
         QStringLiteral("This file holds binary data. It cannot be edited here and is left as it is.")},
    };
    for (const Case &c : cases) {
        project.write(c.path, c.bytes);
        open(c.path);
        EXPECT_EQ(zone->bodyKind(), DevelopmentEditorBodyRules::Body::binaryAsset) << c.name;
        EXPECT_EQ(zone->codeBody(), nullptr) << c.name;
        const auto *notice = zone->body() ? zone->body()->findChild<BinaryAssetEditorPlaceholder *>() : nullptr;
        ASSERT_NE(notice, nullptr) << c.name;
        EXPECT_EQ(notice->noteLabel()->text(), c.note) << c.name;

        QTest::keyClicks(zone.get(), QStringLiteral("typed"));
        frames(2);
        runTask(project.session.flushPendingDiskSaves());
        EXPECT_FALSE(project.session.hasPendingDiskWriter(c.path)) << c.name;
        EXPECT_TRUE(project.world->writes.isEmpty()) << c.name;
        EXPECT_EQ(fileBytesOnDisk(project, c.path), c.bytes) << c.name;
        zone.reset();
        project.session.closeFile(c.path);
        frames(2);
    }
}

// Opens and reads of one file, counted by the kernel: a read on any thread
// shows, with no hook in the code that reads.
class FileOpenCounter {
public:
    explicit FileOpenCounter(const QString &file) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileOpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }
    int take()
    {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return events;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                ++events;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// Keys typed into a file of the project are compared with what the editor
// last read or wrote, never with the file read again; the save writes what
// was typed, and typing back to the file's text leaves the path clean.
TEST_F(EditorFileBytesTest, TypingReadsNoFileAndTheSaveWritesWhatWasTyped)
{
    const QString path = QStringLiteral("lib/long.dart");
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("final value%1 = compute(%1);").arg(i);
    const QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    project.write(path, text.toUtf8());
    open(path, true);
    ASSERT_NE(code(), nullptr);
    ASSERT_EQ(code()->controller()->text(), text);
    const qint64 middle = code()->controller()->getLineStartOffset(1000);
    code()->editor()->codeField()->setFocus(Qt::OtherFocusReason);
    code()->controller()->setSelectionSilently(EditorSelection::collapsed(middle));
    frames(2);

    FileOpenCounter reads(QDir(project.root()).filePath(path));
    ASSERT_TRUE(reads.isValid());
    QTest::keyClick(code()->editor()->codeField(), Qt::Key_X);
    frames(2);
    EXPECT_TRUE(project.session.isPathDirty(path));
    QTest::keyClick(code()->editor()->codeField(), Qt::Key_Backspace);
    frames(2);
    EXPECT_FALSE(project.session.isPathDirty(path)) << "back to the text on disk";
    QTest::keyClicks(code()->editor()->codeField(), QStringLiteral("typed "));
    frames(2);
    EXPECT_EQ(reads.take(), 0) << "typing opened or read the file";

    QString expected = text;
    expected.insert(int(middle), QStringLiteral("typed "));
    EXPECT_EQ(project.session.editedContentForPath(path), std::optional<QString>(expected));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    ASSERT_TRUE(pumpUntil([&] { return !project.session.isPathDirty(path); }));
    EXPECT_EQ(project.read(path), expected);

    // After the save the editor knows what the file holds: typing on reads
    // nothing either.
    (void)reads.take();
    QTest::keyClick(code()->editor()->codeField(), Qt::Key_Y);
    frames(2);
    EXPECT_EQ(reads.take(), 0);
    EXPECT_TRUE(project.session.isPathDirty(path));
}

// Ctrl+End in a file of about 1 MB takes the view to the last line, where
// what is typed is written: on a first open, on an open that restores the
// place the file was left at, and when the editor switches to it from
// another file.
TEST_F(EditorFileBytesTest, CtrlEndInALargeFileShowsTheEndWhereTheTypingLands)
{
    QString text;
    while (text.size() < 1'000'000)
        text += QStringLiteral("one line of a large file, long enough to fill the megabyte soon\n");
    const struct {
        const char *name;
        bool reopened;
        bool switched = false;
    } cases[] = {{"first open", false}, {"reopened at its saved place", true}, {"switched to", false, true}};
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("lib/large_%1.txt").arg(++index);
        project.write(path, text.toUtf8());
        if (c.switched) {
            project.write(QStringLiteral("lib/small.txt"), QByteArray("small\n"));
            open(QStringLiteral("lib/small.txt"));
            project.select({QStringLiteral("lib/small.txt"), path}, path);
            frames(6);
        } else {
            open(path);
        }
        if (c.reopened) {
            zone.reset();
            frames(2);
            open(path);
        }
        ASSERT_NE(code(), nullptr);
        QWidget *field = code()->editor()->codeField();
        field->setFocus(Qt::OtherFocusReason);
        frames(2);
        ASSERT_LE(code()->verticalScroll().ruruvPixels(), 1.0);
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        frames(4);
        QTest::keyClicks(field, QStringLiteral("tail"));
        frames(4);
        EXPECT_TRUE(code()->controller()->text().endsWith(QStringLiteral("\ntail")));
        const ScrivetScrollController &v = code()->verticalScroll();
        EXPECT_GT(v.ruruvMaxScrollExtent(), 100'000.0);
        EXPECT_NEAR(v.ruruvPixels(), v.ruruvMaxScrollExtent(), 1.0) << "the view stayed away from the caret";
        runTask(project.session.flushPendingDiskSaves());
        EXPECT_EQ(project.read(path), text + QStringLiteral("tail"));
        zone.reset();
        project.session.closeFile(path);
        frames(2);
    }
}

} // namespace
