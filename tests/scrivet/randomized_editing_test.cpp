/*
 * Runs ten thousand random editing steps through the controller and repeats each on a plain list
 * of scalars, comparing text, selection and line index after each step. Typing, Enter and composed
 * input arrive as Qt events sent to a host widget, while the other steps call the controller or
 * the undo history directly. For undo and redo the model takes its text from a table of earlier
 * states, indexed by the size of the undo stack. That table must be updated whenever an edit
 * changes the stack, or later undo steps would be compared with the wrong text.
 */
#include "scrivet/input/widget_text_input_connection.h"
#include "tests/scrivet/controller_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include <map>
#include <random>
#include <string>

using namespace orvane;

namespace {

// The plain-string model: the text as a list of scalars and a selection.
struct PlainModel {
    std::u32string text;
    qint64 base = 0;
    qint64 extent = 0;

    qint64 start() const { return std::min(base, extent); }
    qint64 end() const { return std::max(base, extent); }
    // With a collapsed selection this is a plain insertion, and with an empty string a plain
    // deletion; either way the caret ends up collapsed behind the new text.
    void replaceSelection(const std::u32string &with)
    {
        const qint64 s = start();
        text.replace(size_t(s), size_t(end() - s), with);
        base = extent = s + qint64(with.size());
    }
    // Enter repeats the leading blanks of the caret line's text before the caret.
    std::u32string enterText() const
    {
        qint64 lineStart = extent;
        while (lineStart > 0 && text[size_t(lineStart - 1)] != U'\n')
            --lineStart;
        std::u32string out = U"\n";
        for (qint64 i = lineStart; i < extent && (text[size_t(i)] == U' ' || text[size_t(i)] == U'\t'); ++i)
            out += text[size_t(i)];
        return out;
    }
    QString qtext() const { return QString::fromUcs4(text.data(), qsizetype(text.size())); }
};

std::u32string randomU32(const QString &s) { return s.toStdU32String(); }

class RandomizedEditingTest : public test::ControllerHarness {
protected:
    void check(const PlainModel &model, int step, const char *op)
    {
        const QString expected = model.qtext();
        ASSERT_EQ(controller->text(), expected) << "step " << step << " " << op;
        ASSERT_EQ(controller->length(), qint64(model.text.size())) << step << op;
        std::vector<qint64> starts{0};
        for (size_t i = 0; i < model.text.size(); ++i)
            if (model.text[i] == U'\n')
                starts.push_back(qint64(i + 1));
        ASSERT_EQ(controller->lineCount(), qint64(starts.size())) << step << op;
        for (size_t l = 0; l < starts.size(); ++l)
            ASSERT_EQ(controller->getLineStartOffset(qint64(l)), starts[l]) << step << op << " line " << l;
        qint64 line = 0;
        for (qint64 o = 0; o <= qint64(model.text.size()); ++o) {
            if (o > 0 && model.text[size_t(o - 1)] == U'\n')
                ++line;
            ASSERT_EQ(controller->getLineAtOffset(o), line) << step << op << " offset " << o;
        }
    }
};

} // namespace

TEST_F(RandomizedEditingTest, TenThousandStepsAgreeWithAPlainStringModel)
{
    QWidget host;
    auto connection = std::make_shared<WidgetTextInputConnection>(&host, controller.get());
    controller->setInputConnection(connection);

    const QString original = QStringLiteral("start \U0001F600 here\n  indented line\nlast");
    setDocument(original, 3);
    // Gives the connection the document's current text and selection before the first event
    // reaches the widget.
    connection->setEditingState(controller->_buildCurrentImeEditingValue());
    PlainModel model{randomU32(original), 3, 3};

    // The fixed seed makes the sequence repeatable, so a step number in a failure message points
    // to the same edit on the next run.
    std::mt19937 rng(20261217);
    const QStringList alphabet = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral(" "),
                                  QStringLiteral("\U0001F600"), QStringLiteral("\u00E9"), QStringLiteral("_"),
                                  QStringLiteral("7")};
    // Returns 0 to n - 1, so n must be positive. Choosing an offset passes the length plus one,
    // which includes the end of the text and also works for an empty document.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto sendIme = [&](QInputMethodEvent &event) { QCoreApplication::sendEvent(&host, &event); };
    // Keys reach the editor the way the platform delivers them: to the widget.
    auto key = [&](int code, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&host, &event);
    };

    // history[k]: the text when the undo stack holds k entries, so an undo
    // or redo is checked against the state it must lead to.
    std::vector<std::u32string> history{model.text};
    auto newestEntry = [&] { return undo.undoStack().isEmpty() ? nullptr : undo.undoStack().back().get(); };
    std::map<std::string, int> counts;

    for (int step = 0; step < 10000; ++step) {
        // Moves the clock by 0 to 159 units, so steps follow each other with both short and long
        // gaps.
        clock.advance(pick(160));
        const auto *newestBefore = newestEntry();
        const qsizetype sizeBefore = undo.undoStack().size();
        const int roll = pick(100);
        const char *op = "";
        // Above 300 scalars the growing steps are skipped and their rolls fall through to later
        // branches: rolls below 58 become backspace, and 66 to 89 become selections. This keeps
        // the text short enough for the full scan in check().
        const bool tooLong = model.text.size() > 300;
        if (roll < 40 && !tooLong) {
            op = "type";
            const QString ch = alphabet[pick(alphabet.size())];
            // No key code is given, so the character can only come from the event's text.
            key(0, ch);
            model.replaceSelection(randomU32(ch));
        } else if (roll < 46 && !tooLong) {
            op = "enter";
            const bool selected = model.base != model.extent;
            key(Qt::Key_Return, QStringLiteral("\r"));
            // The indentation is repeated only when the caret is collapsed; replacing a selection
            // inserts a bare line break.
            model.replaceSelection(selected ? std::u32string(U"\n") : model.enterText());
        } else if (roll < 58) {
            op = "backspace";
            controller->backspace();
            if (model.base != model.extent) {
                model.replaceSelection({});
            } else if (model.extent > 0) {
                model.text.erase(size_t(model.extent - 1), 1);
                model.base = model.extent = model.extent - 1;
            }
        } else if (roll < 66) {
            op = "delete";
            controller->deleteForward();
            if (model.base != model.extent)
                model.replaceSelection({});
            else if (model.extent < qint64(model.text.size()))
                model.text.erase(size_t(model.extent), 1);
        } else if (roll < 70 && !tooLong) {
            op = "paste";
            const QString clip = pick(2) ? QStringLiteral("p\U0001F600\nq") : QStringLiteral("zz");
            QGuiApplication::clipboard()->setText(clip);
            test::runTask(controller->paste());
            model.replaceSelection(randomU32(clip));
        } else if (roll < 74 && !tooLong) {
            op = "ime";
            // The attribute puts the composition's cursor after both letters. The composed "ni" is
            // provisional, so the model sees only the committed string, which takes the place of
            // the selection.
            QList<QInputMethodEvent::Attribute> attrs{{QInputMethodEvent::Cursor, 2, 1, QVariant()}};
            QInputMethodEvent composing(QStringLiteral("ni"), attrs);
            sendIme(composing);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("\u4F60\U0001F600"));
            sendIme(commit);
            model.replaceSelection(U"\u4F60\U0001F600");
        } else if (roll < 82 || (tooLong && roll < 90)) {
            op = "select";
            const qint64 n = qint64(model.text.size());
            const qint64 a = pick(int(n + 1));
            // Normally about one selection in four is a range and the rest are carets. When the
            // text is too long, both ends are drawn at random, so the next deletion can remove a
            // large piece.
            const qint64 b = pick(4) == 0 || tooLong ? pick(int(n + 1)) : a;
            controller->setSelection(EditorSelection(a, b));
            model.base = a;
            model.extent = b;
        } else if (roll < 92) {
            op = "undo";
            undo.undo();
        } else {
            op = "redo";
            undo.redo();
        }
        const bool historyStep = QByteArrayView(op) == "undo" || QByteArrayView(op) == "redo";
        // An edit may add an entry or merge into the newest one, and in the second case the count
        // stays the same, so the entry's pointer is compared too. Resizing also drops states that
        // can no longer be redone: after undoing from 3 entries to 2, a new edit makes 3 again and
        // overwrites history[3].
        if (!historyStep && (newestEntry() != newestBefore || undo.undoStack().size() != sizeBefore)) {
            history.resize(size_t(undo.undoStack().size()) + 1);
            history.back() = model.text;
        }
        // Stay below the history's cap, so that everything can be undone.
        const bool capped = undo.undoStack().size() > 900 && undo.undo();
        if (historyStep || capped) {
            // Where the caret lands is the history's to say; the text is the model's.
            model.text = history.at(size_t(undo.undoStack().size()));
            const EditorSelection sel = controller->selection();
            model.base = sel.baseOffset;
            model.extent = sel.extentOffset;
        }
        ++counts[op];
        ASSERT_EQ(controller->selection(), EditorSelection(model.base, model.extent)) << "step " << step << " " << op;
        check(model, step, op);
        // A fatal assertion inside check() leaves only that helper, so the loop has to test for it
        // and stop here.
        if (HasFatalFailure())
            return;
    }
    // Undo is checked against the model by replaying: every state the
    // history leads back through ends at the original text.
    clock.advance(1000);
    while (undo.undo()) {
    }
    EXPECT_EQ(controller->text(), original);
    // The connection holds a pointer to the host widget, a local of this test, while the
    // controller belongs to the fixture and lives longer. Detaching it here keeps the controller
    // from using a widget that is gone.
    controller->setInputConnection(nullptr);
    // Every kind of step ran many times.
    for (const char *op : {"type", "enter", "backspace", "delete", "paste", "ime", "select", "undo", "redo"})
        EXPECT_GT(counts[op], 100) << op;
}
