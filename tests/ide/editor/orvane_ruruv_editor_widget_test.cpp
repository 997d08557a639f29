/*
 * Drives the editor widget as its owner would: a test binds a path and a text, lets some frames
 * pass, and then looks at the document, the view and the list of reported changes. The main rule
 * under test is that text handed in is never reported back as an edit, whichever way it reaches
 * the screen: put in at once, prepared aside behind a skeleton, or shown by the fallback editor
 * when the text core fails to start. Tests that swap the bootstrap initializer or the host hooks
 * put them back, since both outlive a single test.
 */
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/file_type_skeleton_widget.h"
#include "app/ide/editor/orvane_web_code_fallback_widget.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST_F(RuruvEditorTest, OnlyTheUsersTypingIsReportedAndEachKeyOnce)
{
    bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n"));
    frames(3);
    ASSERT_TRUE(editor->editor());
    EXPECT_EQ(doc().text(), QStringLiteral("void main() {}\n"));
    EXPECT_TRUE(changes.isEmpty()) << "the first frame of a fresh editor is silent";

    // The agent's text, the same text again, then the agent once more.
    bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() { run(); }\n"));
    frames(2);
    // Binding an unchanged text again must leave the document as it is and report nothing, since
    // an owner may rebind without having anything new.
    bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() { run(); }\n"));
    frames(2);
    EXPECT_EQ(doc().text(), QStringLiteral("void main() { run(); }\n"));
    EXPECT_TRUE(changes.isEmpty());

    typeAtTheStart(QStringLiteral("x"));
    // Exactly one entry is required before it is read: a key reported twice fails here, and an
    // unreported one does not lead to an index into an empty list.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].text, QStringLiteral("xvoid main() { run(); }\n"));
    EXPECT_EQ(changes[0].path, QStringLiteral("lib/main.dart"));

    // The zone hands the typed text back: that is no new edit.
    bind(QStringLiteral("lib/main.dart"), changes[0].text);
    frames(2);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(RuruvEditorTest, EachFileKindGetsItsRulerWrappingAndFolding)
{
    struct Case {
        const char *path;
        QList<int> rulers;
        bool wraps;
    };
    // The text is the same in every case, so only the path can cause the differences. The editor
    // is not reset between cases either: going from main.dart to app.js must also remove the ruler
    // at column 80.
    const QList<Case> cases{
        {"lib/main.dart", {80}, false}, {"web/app.js", {}, false}, {"README.md", {}, true},
        {"web/index.html", {}, true},   {"assets/logo.svg", {}, true},
    };
    for (const Case &c : cases) {
        bind(QString::fromUtf8(c.path), QStringLiteral("<a>\n</a>\n"));
        frames(2);
        ASSERT_TRUE(editor->editor()) << c.path;
        const ScrivetConfiguration &config = editor->editor()->configuration();
        EXPECT_EQ(config.columnRulerColumns, c.rulers) << c.path;
        EXPECT_EQ(config.lineWrap, c.wraps) << c.path;
        // Folding and guide lines go together and are the opposite of wrapping: a file that wraps
        // has neither.
        EXPECT_EQ(config.enableFolding, !c.wraps) << c.path;
        EXPECT_EQ(config.enableGuideLines, !c.wraps) << c.path;
    }
}

TEST_F(RuruvEditorTest, TheGutterMarksAFoldableBlockAtItsFirstLineOnly)
{
    bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {\n  run();\n}\n"));
    frames(4);
    ASSERT_TRUE(editor->editor());
    CodeField *field = editor->editor()->codeField();
    field->resize(400, 200);
    frames(2);
    const QImage picture = field->grab().toImage();
    // Read after the grab, so that the number positions belong to the painting seen in the
    // picture.
    QList<CodeFieldRenderer::PaintedNumber> numbers = field->renderer().paintedLineNumbers();
    ASSERT_GE(numbers.size(), 2);
    const QColor gutter = QColor::fromRgba(CodeEditorThemes::byId(CodeEditorThemeId::orvane).gutterBackground);
    // The marker sits between the number and the gutter's right edge.
    auto markedPixels = [&](const CodeFieldRenderer::PaintedNumber &number) {
        int marked = 0;
        // Only the left, top and height of this rectangle are used, so its width of 0 does not
        // matter; the loop sets the right end itself and stops at x = 71.
        const QRect band(int(number.rect.right()) + 2, int(number.rect.top()), 0, int(number.rect.height()));
        for (int x = band.left(); x < 72; ++x) {
            for (int y = band.top(); y < band.top() + band.height(); ++y) {
                const QColor pixel = picture.pixelColor(x, y);
                if (std::abs(pixel.red() - gutter.red()) + std::abs(pixel.green() - gutter.green()) +
                        std::abs(pixel.blue() - gutter.blue()) > 60)
                    ++marked;
            }
        }
        return marked;
    };
    EXPECT_GT(markedPixels(numbers.at(0)), 0) << "the block's first line carries the unfolded marker";
    EXPECT_EQ(markedPixels(numbers.at(1)), 0) << "a line inside the block carries none";
}

TEST_F(RuruvEditorTest, AReadOnlyEditorNeitherTakesFocusNorTogglesComments)
{
    for (const bool readOnly : {true, false}) {
        // Each pass needs a new editor, because focus is judged right after the first frames, and
        // one left over from the other mode could already hold it.
        editor.reset();
        bind(QStringLiteral("lib/a.dart"), QStringLiteral("int a = 1;"), readOnly);
        frames(4);
        ASSERT_TRUE(editor->editor());
        EXPECT_EQ(editor->editor()->codeField()->hasFocus(), !readOnly) << readOnly;
        // Called on the widget directly, not through a key, so the read-only rule has to hold in
        // the command itself and not merely through missing focus.
        editor->toggleLineComment();
        EXPECT_EQ(doc().text(), readOnly ? QStringLiteral("int a = 1;") : QStringLiteral("// int a = 1;"))
            << readOnly;
    }
}

TEST_F(RuruvEditorTest, TheEditorTakesTheFocusBackWhenLoadingOrALongTaskEnds)
{
    struct Case {
        const char *name;
        bool loading;
        bool task;
    };
    for (const Case c : {Case{"files loading", true, false}, Case{"long task", false, true}}) {
        editor.reset();
        // The world starts with just one of the two busy flags set, so each reason for waiting is
        // tested by itself.
        auto world = std::make_shared<EditorHostWorld>();
        world->filesLoading = c.loading;
        world->longTask = c.task;
        auto sources = std::make_shared<EditorHostWorldSources>(world);
        ChangeNotifier busy;
        make();
        // The same object fills both source roles, and the notifier stands for whatever announces
        // a change in them.
        editor->setFocusReturnSources(sources, sources, {&busy});
        bind(QStringLiteral("lib/a.dart"), QStringLiteral("int a = 1;"));
        frames(4);
        QLineEdit elsewhere(editor.get());
        // A child added to a window that is already visible stays hidden until it is shown, and a
        // hidden field could not take the focus away.
        elsewhere.show();
        elsewhere.setFocus();
        ASSERT_FALSE(editor->editor()->codeField()->hasFocus()) << c.name;
        // A notification alone must not bring the focus back: the editor has to read the flags
        // again and find that one is still set.
        busy.notifyListeners();
        EXPECT_FALSE(editor->editor()->codeField()->hasFocus()) << c.name << ": still busy";
        // The flags are cleared before the notification, since the editor reads them when it is
        // notified. Clearing both suits either case, as the other one was false already.
        world->filesLoading = false;
        world->longTask = false;
        busy.notifyListeners();
        frames(2);
        EXPECT_TRUE(editor->editor()->codeField()->hasFocus()) << c.name;
    }
}

// A text too large to put into the editor while the window waits.
QString ruruvLargeText()
{
    QString text;
    // Whole lines are added until the limit is reached, so the result passes it by less than one
    // line. The running number makes each line different.
    for (int line = 0; text.size() < OrvaneRuruvEditorWidget::kPreparedTextLength; ++line)
        text += QStringLiteral("line %1 of the file\n").arg(line);
    EXPECT_GE(text.size(), OrvaneRuruvEditorWidget::kPreparedTextLength);
    return text;
}

// A large text is prepared aside: meanwhile the file shows its skeleton and
// takes no key, a newer text handed in wins over the one being prepared, and
// the prepared text goes into the editor once, laid out once.
TEST_F(RuruvEditorTest, ALargeTextIsPreparedAsideAndTakenOnce)
{
    const QString large = ruruvLargeText();
    // Longer than the first text, so it is over the limit as well and has to be prepared in its
    // turn.
    const QString newer = QStringLiteral("// newer\n") + large;
    bind(QStringLiteral("lib/big.dart"), large);
    EXPECT_TRUE(editor->isPreparingText());
    ASSERT_TRUE(editor->skeleton());
    EXPECT_TRUE(editor->skeleton()->isVisible());
    EXPECT_FALSE(editor->editor()) << "no view to type into yet";
    // The widget already answers with the bound text although no view holds it yet.
    EXPECT_EQ(editor->text(), large);

    bind(QStringLiteral("lib/big.dart"), newer);
    // Keys and the comment command arrive while the text is being prepared. Had either taken
    // effect, the text would differ from the newer one below or a change would have been reported.
    QTest::keyClicks(editor.get(), QStringLiteral("zz"));
    editor->toggleLineComment();
    frames(2);
    ASSERT_TRUE(pumpUntil([&] { return !editor->isPreparingText(); }, 30000));
    frames(4);
    ASSERT_TRUE(editor->editor());
    EXPECT_TRUE(editor->editor()->isVisible());
    EXPECT_FALSE(editor->skeleton()->isVisible());
    EXPECT_EQ(editor->text(), newer);
    EXPECT_EQ(doc().length(), newer.size());
    EXPECT_EQ(doc().documentVersion(), 1) << "the text goes in once, not again after the first frame";
    EXPECT_EQ(editor->editor()->codeField()->renderer().stats().layoutMapRebuilds, 0)
        << "the lines laid out when the view was made are not laid out again";
    EXPECT_TRUE(changes.isEmpty());

    typeAtTheStart(QStringLiteral("x"));
    ASSERT_EQ(changes.size(), 1);
    // The report carries the whole text, not just the typed key, for a prepared text too.
    EXPECT_EQ(changes[0].text, QStringLiteral("x") + newer);
}

// Switching to a file whose text is prepared hides the file shown before:
// its view would take typing meant for the new one.
TEST_F(RuruvEditorTest, TheFileShownBeforeIsHiddenWhileAnotherFilesTextIsPrepared)
{
    bind(QStringLiteral("lib/small.dart"), QStringLiteral("int a = 1;\n"));
    frames(4);
    ASSERT_TRUE(editor->editor());
    ASSERT_TRUE(editor->editor()->isVisible());

    const QString large = ruruvLargeText();
    bind(QStringLiteral("lib/big.dart"), large);
    EXPECT_TRUE(editor->isPreparingText());
    // The earlier view still exists and is only hidden, which is why it can be asked for its
    // visibility here.
    EXPECT_FALSE(editor->editor()->isVisible());
    ASSERT_TRUE(editor->skeleton());
    EXPECT_TRUE(editor->skeleton()->isVisible());
    EXPECT_EQ(editor->text(), large);
    // The command must reach neither the hidden small file nor the text on its way; the empty
    // change list below proves both.
    editor->toggleLineComment();
    ASSERT_TRUE(pumpUntil([&] { return !editor->isPreparingText(); }, 30000));
    frames(4);
    EXPECT_TRUE(editor->editor()->isVisible());
    EXPECT_EQ(editor->text(), large);
    EXPECT_TRUE(changes.isEmpty());

    // Back to the small file: it is put in at once.
    bind(QStringLiteral("lib/small.dart"), QStringLiteral("int a = 1;\n"));
    // A text below the limit skips the preparation even when the file before it needed one.
    EXPECT_FALSE(editor->isPreparingText());
    frames(4);
    EXPECT_TRUE(editor->editor()->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("int a = 1;\n"));
    EXPECT_TRUE(changes.isEmpty());
}

// A file shown anew opens at its top with the caret there; Ctrl+End then
// takes the caret and the view to its last line, for a text put in at once
// and for one prepared aside.
TEST_F(RuruvEditorTest, ANewlyShownFileOpensAtItsTopAndCtrlEndShowsItsEnd)
{
    for (const bool large : {false, true}) {
        editor.reset();
        const QString text = large ? ruruvLargeText() : lines(3000);
        bind(large ? QStringLiteral("lib/large.dart") : QStringLiteral("lib/long.dart"), text);
        // A short text is never being prepared, so for it this condition holds at once and one
        // path serves both cases.
        ASSERT_TRUE(pumpUntil([&] { return !editor->isPreparingText(); }, 30000)) << large;
        frames(4);
        ASSERT_TRUE(editor->editor()) << large;
        CodeField *field = editor->editor()->codeField();
        field->setFocus(Qt::OtherFocusReason);
        frames(2);
        // Base and extent both at 0 mean a bare caret at the start, not a selection that begins
        // there.
        EXPECT_EQ(doc().selection().baseOffset, 0) << large;
        EXPECT_EQ(doc().selection().extentOffset, 0) << large;
        // A reference to the live controller, so the reads after the key press see the new
        // position.
        const ScrivetScrollController &v = editor->verticalScroll();
        EXPECT_LE(v.ruruvPixels(), 1.0) << large;
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        frames(4);
        EXPECT_EQ(doc().selection().extentOffset, doc().length()) << large;
        // Guards the next check: in a text that fits the view, top and end would be the same place
        // and staying put would pass.
        EXPECT_GT(v.ruruvMaxScrollExtent(), 10'000.0) << large;
        EXPECT_NEAR(v.ruruvPixels(), v.ruruvMaxScrollExtent(), 1.0) << large << ": the view stayed away from the caret";
    }
}

TEST_F(RuruvEditorTest, TheEditorBindsOnceTheTextCoreComesUp)
{
    ScrivetBootstrapHelper::resetForTest();
    // Shared because the initializer is stored as a copyable function while a QPromise can only be
    // moved; the test keeps its own share to open the gate later.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    ScrivetBootstrapHelper::setInitializerForTest([gate]() -> QCoro::Task<void> {
        // Taken into a local before the wait: a coroutine's frame keeps its locals, but a lambda's
        // captures stay in the lambda object.
        QFuture<void> opened = gate->future();
        co_await opened;
    });
    bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n"));
    frames(2);
    // While the start is pending there is neither a controller nor a failure, so the skeleton is
    // what the user sees.
    EXPECT_FALSE(editor->controller());
    EXPECT_TRUE(editor->skeleton() && editor->skeleton()->isVisible());

    gate->finish();
    ASSERT_TRUE(pumpUntil([&] { return editor->controller() != nullptr; }, 10000));
    frames(3);
    ASSERT_TRUE(editor->editor());
    EXPECT_TRUE(editor->editor()->isVisible());
    EXPECT_FALSE(editor->skeleton()->isVisible());
    EXPECT_EQ(doc().text(), QStringLiteral("void main() {}\n"));
    EXPECT_TRUE(changes.isEmpty());
    // Also drops the initializer's share of the gate, so later tests do not start through it.
    ScrivetBootstrapHelper::setInitializerForTest({});
}

TEST_F(RuruvEditorTest, WithoutTheTextCoreTheFallbackEditorShowsTheFileAndKeepsReadOnly)
{
    const ScrivetHost::Hooks saved = ScrivetHost::hooks();
    // The failed start is intended here, so its crash report and log lines are silenced; the
    // remaining hooks are kept.
    ScrivetHost::Hooks quiet = saved;
    quiet.reportCrash = [](QString, QString, QString, QString) -> QCoro::Task<void> { co_return; };
    quiet.log = [](const QString &) {};
    ScrivetHost::install(quiet);
    ScrivetBootstrapHelper::resetForTest();
    ScrivetBootstrapHelper::setInitializerForTest([]() -> QCoro::Task<void> {
        // As the body contains co_return it is a coroutine, and the exception travels in the task
        // to whoever awaits the start.
        throw std::runtime_error("no text core");
        co_return;
    });
    for (const bool readOnly : {true, false}) {
        editor.reset();
        changes.clear();
        bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n"), readOnly);
        ASSERT_TRUE(pumpUntil([&] { return editor->fallback() != nullptr; }, 10000)) << readOnly;
        OrvaneWebCodeFallbackWidget *fallback = editor->fallback();
        EXPECT_TRUE(fallback->isVisible());
        EXPECT_FALSE(editor->controller());
        EXPECT_EQ(fallback->field()->toPlainText(), QStringLiteral("void main() {}\n"));
        EXPECT_EQ(fallback->field()->isReadOnly(), readOnly);
        // The fallback does not take the focus by itself, so the test sets it before typing.
        EXPECT_FALSE(fallback->field()->hasFocus());
        fallback->field()->setFocus();
        QTest::keyClicks(fallback->field(), QStringLiteral("x"));
        // One key gives one report when the field is writable. A read-only field swallows it and
        // reports nothing.
        EXPECT_EQ(changes.size(), readOnly ? 0 : 1) << readOnly;
        // The agent's text for the same file replaces the field's.
        bind(QStringLiteral("lib/main.dart"), QStringLiteral("void main() { go(); }\n"), readOnly);
        // In the writable pass the field held "xvoid main() {}" by now, so the handed-in text also
        // wins over what was typed.
        EXPECT_EQ(fallback->field()->toPlainText(), QStringLiteral("void main() { go(); }\n"));
    }
    // The bootstrap's outcome is remembered across tests: without this reset and the cleared
    // initializer, later ones would meet the failed start.
    ScrivetBootstrapHelper::resetForTest();
    ScrivetBootstrapHelper::setInitializerForTest({});
    ScrivetHost::install(saved);
}

} // namespace
