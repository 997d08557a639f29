/*
 * Checks how edits and code actions from a language server reach the open document. An action
 * arrives as loose variant data, is read into a plan of edits or a command, and is applied only if
 * it concerns the file bound to the controller. The fixture binds an existing file, so each case
 * builds an action, runs it and looks at the text, the undo steps, the caret, the scroll calls and
 * the log. The CodeActions tests need no controller: they cover finding an action's ranges,
 * choosing the actions for a line and sorting them.
 */
#include "app/core/after_frame.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/lsp/lsp_code_actions.h"
#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/lsp/lsp_workspace_edit.h"
#include "tests/fixtures/log_capture.h"
#include "tests/scrivet/controller_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace orvane::test {

namespace {

// Both numbers count from zero, and character counts UTF-16 units.
QVariantMap lspPos(qint64 line, qint64 character)
{
    return {{QStringLiteral("line"), line}, {QStringLiteral("character"), character}};
}

QVariantMap lspRange(qint64 l1, qint64 c1, qint64 l2, qint64 c2)
{
    return {{QStringLiteral("start"), lspPos(l1, c1)}, {QStringLiteral("end"), lspPos(l2, c2)}};
}

// The text is a variant so that a case can also pass null or a number where a string belongs.
QVariantMap lspEdit(qint64 l1, qint64 c1, qint64 l2, qint64 c2, const QVariant &text)
{
    return {{QStringLiteral("range"), lspRange(l1, c1, l2, c2)}, {QStringLiteral("newText"), text}};
}

QVariantMap lspChanges(const QString &uri, const QVariantList &edits)
{
    return {{QStringLiteral("changes"), QVariantMap{{uri, edits}}}};
}

QString fileUriOf(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

class WorkspaceEditTest : public ControllerHarness {
protected:
    // The base has to run first, since it provides the controller that is bound here. A failed
    // ASSERT in this method keeps the test body from running.
    void SetUp() override
    {
        ControllerHarness::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("main.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening for writing has created the file, and an empty one is enough: the tests set the
        // text in the controller, while the path must exist for the symbolic link case.
        file.close();
        controller->bindOpenedFile(path);
        uri = lspFileUri(path);
    }

    // Waits for the task and returns its result; an exception from the task reaches the caller.
    bool apply(const QVariant &action) { return runTask(controller->applyWorkspaceEdit(action)); }

    // Removes the folder when the fixture goes. Each test gets a new fixture, and with it a new
    // folder.
    QTemporaryDir dir;
    QString path;
    QString uri;
};

TEST_F(WorkspaceEditTest, EditsApplyFromTheEndAndClamp)
{
    struct Case {
        const char *name;
        QString text;
        QVariantList edits;
        QString expected;
    };
    const QList<Case> cases = {
        {"two edits on one line", "0123456789ab", {lspEdit(0, 2, 0, 4, "X"), lspEdit(0, 8, 0, 10, "Y")}, "01X4567Yab"},
        {"the same in the other order", "0123456789ab", {lspEdit(0, 8, 0, 10, "Y"), lspEdit(0, 2, 0, 4, "X")},
         "01X4567Yab"},
        {"end before start inserts", "abcdef", {lspEdit(0, 4, 0, 1, "+")}, "abcd+ef"},
        {"line 5000 is the last line", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", {lspEdit(5000, 0, 5000, 0, "Z")},
         "0\n1\n2\n3\n4\n5\n6\n7\n8\nZ9"},
        {"character past the line end", "ab\ncd", {lspEdit(0, 99, 0, 99, "!")}, "ab!\ncd"},
        {"negative positions", "ab\ncd", {lspEdit(-3, -1, 0, 1, "")}, "b\ncd"},
        {"across lines", "ab\ncd\nef", {lspEdit(0, 1, 2, 1, "-")}, "a-f"},
        {"two inserts at one place keep their order", "ab", {lspEdit(0, 1, 0, 1, "1"), lspEdit(0, 1, 0, 1, "2")},
         "a12b"},
        // Characters are UTF-16 units as the protocol counts: the emoji is two.
        {"after an emoji", "\U0001F600abc", {lspEdit(0, 2, 0, 3, "A")}, "\U0001F600Abc"},
        {"inside an emoji's pair", "\U0001F600abc", {lspEdit(0, 1, 0, 1, "|")}, "\U0001F600|abc"},
        {"numbers that are not integers", "abcdef", {QVariantMap{{"range", QVariantMap{{"start", lspPos(0, 0)},
                                                                                     {"end", QVariantMap{{"line", 0.0}, {"character", 2.9}}}}},
                                                               {"newText", "_"}}},
         "_cdef"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDocument(c.text, 0);
        EXPECT_TRUE(apply(lspChanges(uri, c.edits)));
        EXPECT_EQ(controller->text(), c.expected);
        // The whole action is one undo step.
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(controller->text(), c.text);
        // With one undo the text is back and nothing is left to undo, so the edits were not
        // recorded as separate steps.
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST_F(WorkspaceEditTest, WhichUrisReachTheFile)
{
    // A second path to the bound file. Its URI differs as a string, so it matches only once the
    // link is followed.
    const QString link = QDir(dir.path()).filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    const QVariantList edit{lspEdit(0, 0, 0, 0, "X")};
    const QString foreign = fileUriOf(QStringLiteral("/elsewhere/other.txt"));
    struct Case {
        const char *name;
        QVariant action;
        bool applies;
    };
    // An edit that names no file, or has a URI that is not a file's, is taken to mean the bound
    // file. A file URI must lead to it, and an edit for some other file is refused even if it is
    // the only one. An entry with a kind is refused although it carries this file's URI and usable
    // edits.
    const QList<Case> cases = {
        {"its own URI", lspChanges(uri, edit), true},
        {"through a symbolic link", lspChanges(fileUriOf(link), edit), true},
        {"a code action's edit", QVariantMap{{"title", "Fix"}, {"edit", lspChanges(uri, edit)}}, true},
        {"a bare list of edits", edit, true},
        {"document changes", QVariantMap{{"documentChanges", QVariantList{QVariantMap{
                                                                {"textDocument", QVariantMap{{"uri", uri}}}, {"edits", edit}}}}},
         true},
        {"a URI on the item itself", QVariantMap{{"documentChanges", QVariantList{QVariantMap{{"uri", uri}, {"edits", edit}}}}},
         true},
        {"no URI at all", QVariantMap{{"documentChanges", QVariantList{QVariantMap{{"edits", edit}}}}}, true},
        {"a URI that names no file", lspChanges(QStringLiteral("untitled:Untitled-1"), edit), true},
        // A lone edit for another file must not land in this one.
        {"one foreign URI", lspChanges(foreign, edit), false},
        {"one foreign document change",
         QVariantMap{{"documentChanges", QVariantList{QVariantMap{{"textDocument", QVariantMap{{"uri", foreign}}}, {"edits", edit}}}}},
         false},
        {"two foreign URIs", QVariantMap{{"changes", QVariantMap{{foreign, edit}, {fileUriOf("/elsewhere/b.txt"), edit}}}}, false},
        {"a create-file change is not read",
         QVariantMap{{"documentChanges", QVariantList{QVariantMap{{"kind", "create"}, {"uri", uri}, {"edits", edit}}}}}, false},
        {"nothing usable", QVariantMap{{"title", "Nothing"}}, false},
        {"not a map", QStringLiteral("edit"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDocument(QStringLiteral("abc"), 0);
        // Created anew for each case, so the count below belongs to this action alone.
        LogCapture log;
        EXPECT_EQ(apply(c.action), c.applies);
        EXPECT_EQ(controller->text(), c.applies ? QStringLiteral("Xabc") : QStringLiteral("abc"));
        // A refusal writes exactly one such line, a success none.
        EXPECT_EQ(log.count(QStringLiteral("Code action produced no edits or command: ")), c.applies ? 0 : 1);
    }
}

TEST_F(WorkspaceEditTest, PrivateVarIsTheSameFolder)
{
    // On macOS /var is a link to /private/var, so both spellings name one file. The pairs here are
    // settled by the path text, since the files need not exist.
    EXPECT_TRUE(lspFileUrisEqual(QStringLiteral("file:///var/folders/x/a.txt"),
                                 QStringLiteral("file:///private/var/folders/x/a.txt")));
    EXPECT_TRUE(lspFileUrisEqual(QStringLiteral("file:///private/var"), QStringLiteral("file:///var")));
    // The prefix counts only as a whole folder name: "variable" merely begins with "var".
    EXPECT_FALSE(lspFileUrisEqual(QStringLiteral("file:///variable/a.txt"), QStringLiteral("file:///private/variable/a.txt")));
    // URIs of other schemes are equal only when they are the same string.
    EXPECT_FALSE(lspFileUrisEqual(QStringLiteral("untitled:1"), QStringLiteral("untitled:2")));
    // File URIs are compared decoded, so a plain space equals %20.
    EXPECT_TRUE(lspFileUrisEqual(QStringLiteral("file:///tmp/a b.txt"), QStringLiteral("file:///tmp/a%20b.txt")));
    EXPECT_TRUE(lspFileUrisEqual(QStringLiteral("untitled:1"), QStringLiteral("untitled:1")));
    EXPECT_FALSE(lspWorkspaceEditTargetsFile(QStringLiteral("untitled:1"), QStringLiteral("file:///a.txt")));

    // A file under /var reached as /private/var: an edit applies, not by the
    // fallback but by the path comparison (another URI beside it is foreign).
    controller->bindOpenedFile(QStringLiteral("/var/orvane-no-such-folder/a.txt"));
    setDocument(QStringLiteral("abc"), 0);
    // Two files are named, so a match by path must pick the right one. "abc!" shows that the "X"
    // meant for the other file was left out.
    const QVariantMap action{{"changes", QVariantMap{{"file:///private/var/orvane-no-such-folder/a.txt",
                                                      QVariantList{lspEdit(0, 3, 0, 3, "!")}},
                                                     {fileUriOf("/elsewhere/b.txt"), QVariantList{lspEdit(0, 0, 0, 0, "X")}}}}};
    EXPECT_TRUE(apply(action));
    EXPECT_EQ(controller->text(), QStringLiteral("abc!"));
}

TEST_F(WorkspaceEditTest, BadPartsAreSkippedAndABadNewTextStopsBeforeAnyEdit)
{
    setDocument(QStringLiteral("abc"), 0);
    // Each of the first five has one fault: no map, a range that is a string, a missing end, a
    // line given as a string, a null text. A single one applied would show up in the result. The
    // valid "D" comes last, so it also shows that bad parts do not stop the ones after them.
    const QVariantList skipped{
        QStringLiteral("not a map"),
        QVariantMap{{"range", "0:0"}, {"newText", "A"}},
        QVariantMap{{"range", QVariantMap{{"start", lspPos(0, 0)}}}, {"newText", "B"}},
        QVariantMap{{"range", QVariantMap{{"start", QVariantMap{{"line", "0"}, {"character", 0}}}, {"end", lspPos(0, 0)}}},
                    {"newText", "C"}},
        lspEdit(0, 0, 0, 0, QVariant::fromValue(nullptr)),
        lspEdit(0, 1, 0, 1, "D"),
    };
    EXPECT_TRUE(apply(lspChanges(uri, skipped)));
    EXPECT_EQ(controller->text(), QStringLiteral("aDbc"));

    // The second edit's text is a number: nothing at all is applied, and the
    // caret, the hold and the scroll are restored before the error passes on.
    setDocument(QStringLiteral("abc"), 2);
    int restores = 0;
    // The first handler reports the scroll position, the second puts one back; here it only counts
    // its calls.
    controller->setViewportScrollHandlers([] { return std::make_pair(5.0, 0.0); }, [&](double, double) { ++restores; });
    // The first edit is valid on purpose: a missing "X" shows that the texts are checked before
    // anything is changed.
    const QVariantList bad{lspEdit(0, 0, 0, 0, "X"), lspEdit(0, 1, 0, 1, 5)};
    // A plain try block, because the kind of the error is examined too. The added failure catches
    // the case that nothing is thrown.
    try {
        apply(lspChanges(uri, bad));
        ADD_FAILURE() << "no error";
    } catch (const ScrivetError &e) {
        EXPECT_EQ(e.kind(), ScrivetError::Kind::Format);
    }
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    EXPECT_FALSE(controller->autoScrollHold);
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
    EXPECT_FALSE(undo.canUndo());
    // Restored once on the way out, without a frame having passed.
    EXPECT_EQ(restores, 1);
}

TEST_F(WorkspaceEditTest, WithoutTheAppsFrameQueueTheRepeatRunsOnceTheLoopIsBack)
{
    // Installing an empty host takes the app's hooks away, so afterFrame has to fall back on the
    // event loop. The host is shared by the whole process, which is why the last line of the test
    // puts it back. The checks in between are EXPECTs, so a failing one does not skip that line.
    ScrivetHost::install({});
    int calls = 0;
    auto context = std::make_unique<QObject>();
    ScrivetHost::afterFrame(context.get(), [&] { ++calls; });
    // A callback without a context object is bound to no lifetime and still runs.
    ScrivetHost::afterFrame(nullptr, [&] { ++calls; });
    auto gone = std::make_unique<QObject>();
    ScrivetHost::afterFrame(gone.get(), [&] { calls += 100; });
    // The context dies before the loop runs, so its callback must be dropped; otherwise the count
    // would jump by 100.
    gone.reset();
    // Nothing runs inside afterFrame itself.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(pumpUntil([&] { return calls >= 2; }));
    // One more turn of the loop, so that a late or repeated callback would still show in the exact
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    installScrivetHost();
}

TEST_F(WorkspaceEditTest, CommandsAndTheUnboundController)
{
    setDocument(QStringLiteral("abc"), 0);
    struct Case {
        QVariant action;
        // Empty where the action must yield no command to run.
        std::optional<QString> command;
    };
    // A command may be a plain name or a map that holds the name. The name dart.logAction is
    // passed over in both forms, and so are an empty name and a number.
    const QList<Case> cases = {
        {QVariantMap{{"command", "dart.logAction"}}, std::nullopt},
        {QVariantMap{{"command", QVariantMap{{"command", "dart.logAction"}}}}, std::nullopt},
        {QVariantMap{{"command", ""}}, std::nullopt},
        {QVariantMap{{"command", 3}}, std::nullopt},
        {QVariantMap{{"command", "fix.all"}, {"arguments", QVariantList{1}}}, QStringLiteral("fix.all")},
        {QVariantMap{{"command", QVariantMap{{"command", "organize"}}}}, QStringLiteral("organize")},
    };
    for (const Case &c : cases) {
        // The plan is checked first by itself, then the same action goes through the controller.
        const LspWorkspaceEditPlan plan = parseLspWorkspaceEditAction(c.action, uri);
        EXPECT_EQ(plan.command ? std::optional<QString>(plan.command->command) : std::nullopt, c.command);
        EXPECT_TRUE(plan.edits.isEmpty());
        // A command counts as applied and changes nothing.
        EXPECT_EQ(apply(c.action), c.command.has_value());
        EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    }

    // This controller has no file bound, so even a URI that names no file is refused. Unlike the
    // refusals on a bound controller, this one logs nothing.
    ScrivetController unbound;
    unbound.setText(QStringLiteral("abc"));
    LogCapture log;
    EXPECT_FALSE(runTask(unbound.applyWorkspaceEdit(lspChanges(QStringLiteral("untitled:1"), {lspEdit(0, 0, 0, 0, "X")}))));
    EXPECT_EQ(unbound.text(), QStringLiteral("abc"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(WorkspaceEditTest, ReplacesExactlyItsRangeBesideACollapsedFold)
{
    const QString text = QStringLiteral("head {\n  a\n  b\n}\ntail");
    setDocument(text, 0);
    controller->setFoldings({{0, FoldRange::make(0, 3, true)}});
    EXPECT_TRUE(apply(lspChanges(uri, {lspEdit(0, 0, 0, 6, "main {")})));
    // Typing over the header would take the hidden lines along; an edit
    // from outside must not delete lines nobody saw.
    EXPECT_EQ(controller->text(), QStringLiteral("main {\n  a\n  b\n}\ntail"));
}

TEST_F(WorkspaceEditTest, CaretLineAndScrollStayAndTheRestoreRepeatsAfterTheFrame)
{
    setDocument(QStringLiteral("l0\nl1\nl2 caret\nl3"), 0);
    controller->setSelectionSilently(EditorSelection::collapsed(11)); // line 2, column 5
    QList<std::pair<double, double>> restores;
    // One value per notification, so the hold can be seen while the edit is under way and not just
    // afterwards.
    std::vector<bool> holdDuringEdits;
    controller->addListener([&] { holdDuringEdits.push_back(controller->autoScrollHold); });
    controller->setViewportScrollHandlers([] { return std::make_pair(120.0, 30.0); },
                                          [&](double v, double h) { restores.append({v, h}); });
    // Runs what earlier steps may have queued for the frame, so that the restores counted below
    // come from this edit.
    AfterFrame::pump();

    auto outcome = observe(controller->applyWorkspaceEdit(lspChanges(uri, {lspEdit(0, 0, 0, 0, "new\nlines\n")})));
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->value.value_or(false));
    EXPECT_EQ(controller->text(), QStringLiteral("new\nlines\nl0\nl1\nl2 caret\nl3"));
    // The same line index (not the text that moved down), the column
    // clamped to that line's length.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(controller->getLineStartOffset(2) + 2));
    EXPECT_FALSE(controller->autoScrollHold);
    ASSERT_FALSE(holdDuringEdits.empty());
    EXPECT_TRUE(holdDuringEdits.front());
    // The first restore comes before the task ends and uses the position read beforehand. The
    // second waits for the frame pumped below.
    EXPECT_EQ(restores, (QList<std::pair<double, double>>{{120.0, 30.0}}));
    AfterFrame::pump();
    EXPECT_EQ(restores, (QList<std::pair<double, double>>{{120.0, 30.0}, {120.0, 30.0}}));

    // Disposed before the frame: the second restore does not come.
    restores.clear();
    outcome = observe(controller->applyWorkspaceEdit(lspChanges(uri, {lspEdit(0, 0, 0, 0, "x")})));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(restores.size(), 1);
    // Dispose comes between the first restore and the frame, which is the moment the queued repeat
    // has to be dropped.
    controller->dispose();
    AfterFrame::pump();
    EXPECT_EQ(restores.size(), 1);
}

TEST(CodeActions, LineCoverage)
{
    struct Case {
        QVariant range;
        qint64 line;
        bool covered;
    };
    const QList<Case> cases = {
        {lspRange(3, 0, 5, 0), 3, true},
        {lspRange(3, 0, 5, 0), 4, true},
        {lspRange(3, 0, 5, 0), 5, false},
        {lspRange(3, 0, 5, 1), 5, true},
        {lspRange(3, 0, 5, 0), 2, false},
        {lspRange(5, 0, 5, 0), 5, true},
        {QVariantMap{{"start", lspPos(4, 2)}}, 4, true},
        {QVariantMap{{"start", lspPos(4, 2)}}, 5, false},
        {QVariantMap{{"start", QVariantMap{{"line", "4"}}}}, 4, false},
        {QStringLiteral("3-5"), 4, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lspRangeCoversLine(c.range, c.line), c.covered) << c.line;
}

TEST(CodeActions, RangesOfAnActionAndTheActionsOfALine)
{
    const QString file = QStringLiteral("file:///p/a.dart");
    const QString other = QStringLiteral("file:///p/b.dart");
    // Every place that may hold a range gets a line number of its own: 1 to 6 for this file or for
    // parts without a file, 8 and 9 for edits of the other file. The list of lines below thus
    // shows which places were read and in what order. The string among the diagnostics must be
    // passed over.
    const QVariantMap action{
        {"title", "Fix"},
        {"diagnostics", QVariantList{QVariantMap{{"range", lspRange(1, 0, 1, 4)}}, "skip"}},
        {"range", lspRange(2, 0, 2, 1)},
        {"edit", QVariantMap{{"documentChanges",
                              QVariantList{QVariantMap{{"textDocument", QVariantMap{{"uri", other}}},
                                                       {"edits", QVariantList{lspEdit(9, 0, 9, 1, "")}}},
                                           QVariantMap{{"textDocument", QVariantMap{{"uri", file}}},
                                                       {"edits", QVariantList{lspEdit(3, 0, 3, 1, "")}}}}},
                             {"changes", QVariantMap{{file, QVariantList{lspEdit(4, 0, 4, 1, "")}},
                                                     {other, QVariantList{lspEdit(8, 0, 8, 1, "")}}}}}},
        {"command", QVariantMap{{"command", "c"}, {"arguments", QVariantList{QVariantMap{{"range", lspRange(5, 0, 5, 1)}}}}}},
        {"arguments", QVariantList{QVariantMap{{"edits", QVariantList{QVariantMap{{"range", lspRange(6, 0, 6, 1)}}}}}}},
    };
    QList<qint64> lines;
    for (const QVariant &range : codeActionRanges(action, file))
        lines.append(range.toMap().value("start").toMap().value("line").toLongLong());
    EXPECT_EQ(lines, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // Without a file every edit counts.
    EXPECT_EQ(codeActionRanges(action, std::nullopt).size(), 8);

    // Nested deeper than the limit: not looked at.
    QVariant deep = QVariantMap{{"range", lspRange(7, 0, 7, 1)}};
    for (int i = 0; i < 7; ++i)
        deep = QVariantList{deep};
    EXPECT_TRUE(codeActionRanges(QVariantMap{{"arguments", deep}}, file).isEmpty());

    const QVariantMap elsewhere{{"title", "B other"}, {"range", lspRange(20, 0, 20, 3)}};
    const QVariantList actions{elsewhere, action};
    EXPECT_EQ(codeActionsForLine(actions, file, 3), QVariantList{action});
    EXPECT_EQ(codeActionsForDisplay(actions, file, 3), QVariantList{action});
    // No action for the line: all of them, sorted.
    EXPECT_EQ(codeActionsForDisplay(actions, file, 50), (QVariantList{elsewhere, action}));
}

TEST(CodeActions, DisplayOrder)
{
    // The isPreferred key is left out when false, as opposed to being stored as false.
    const auto titled = [](const char *title, bool preferred = false) {
        QVariantMap m{{"title", QString::fromUtf8(title)}};
        if (preferred)
            m.insert("isPreferred", true);
        return QVariant(m);
    };
    // Preferred actions come first, then imports, then the rest, each group by title without
    // regard to case. By plain character codes "IMPORT LIBRARY" would lead the imports; here the
    // quote marks sort before its "L". The string "true" does not make an action preferred, and
    // the entry that is no map goes ahead of the ordinary titles.
    const QVariantList actions{titled("b rename"),
                               titled("Add cast"),
                               titled("IMPORT LIBRARY 'x'"),
                               titled("zzz preferred", true),
                               QVariant(QStringLiteral("not a map")),
                               titled("import \"y\""),
                               QVariant(QVariantMap{{"title", "string preferred"}, {"isPreferred", "true"}}),
                               titled("Import 'z'")};
    QStringList titles;
    // An entry that is a string is shown in angle brackets, so its place in the order can be
    // checked too; read as a map it would give an empty title.
    for (const QVariant &a : sortCodeActionsForDisplay(actions))
        titles.append(a.typeId() == QMetaType::QString ? QStringLiteral("<") + a.toString() + QStringLiteral(">")
                                                       : a.toMap().value("title").toString());
    EXPECT_EQ(titles, (QStringList{"zzz preferred", "import \"y\"", "Import 'z'", "IMPORT LIBRARY 'x'", "<not a map>",
                                   "Add cast", "b rename", "string preferred"}));
}

} // namespace orvane::test
