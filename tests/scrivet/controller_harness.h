/*
 * Supplies the fixture that the controller tests build on: a real controller tied to an undo
 * history, with a counter for its notifications. Typing helpers read the value the controller
 * currently presents, build a delta against it and, for type(), feed it back, so that input passes
 * through the platform path. Delta positions are UTF-16 units within that value, while carets
 * given to setDocument() count characters.
 */
#pragma once

#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/undo_redo_controller.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/scrivet/scrivet_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace orvane::test {

// A controller with an undo history on the fake clock, driven the way the
// platform drives it: deltas against the value the controller presents.
class ControllerHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureScrivetCore();
        controller = std::make_unique<ScrivetController>();
        controller->setUndoController(&undo);
        controller->addListener([this] { ++notifications; });
    }
    void TearDown() override
    {
        // The controller holds a raw pointer to the undo history, so it has to go first.
        controller.reset();
        undo.dispose();
    }

    // One delta per scalar, as keys arrive one by one.
    void type(const QString &text)
    {
        qsizetype i = 0;
        while (i < text.size()) {
            // A surrogate pair travels as one delta of two units; splitting it would hand the
            // controller half a character. A high surrogate at the very end goes alone, which
            // keeps the index within the text.
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            controller->updateEditingValueWithDeltas({insertion(text.mid(i, n))});
            i += n;
        }
    }
    TextEditingDelta insertion(const QString &text)
    {
        // Read afresh on each call, because the previous delta has already changed the text and
        // caret.
        const ImeEditingValue v = controller->currentTextEditingValue();
        TextEditingDelta d;
        d.oldText = v.text;
        if (v.selection.isCollapsed()) {
            d.kind = TextEditingDelta::Kind::Insertion;
            d.insertionOffset = v.selection.extentOffset;
        } else {
            d.kind = TextEditingDelta::Kind::Replacement;
            d.range = EditorRange(v.selection.start(), v.selection.end());
        }
        d.text = text;
        d.selection = EditorSelection::collapsed(v.selection.start() + text.size());
        return d;
    }
    // The platform's own Backspace: one character before the caret.
    TextEditingDelta deletionBefore()
    {
        const ImeEditingValue v = controller->currentTextEditingValue();
        const qint64 caret = v.selection.extentOffset;
        // Needs a caret of at least 1. After an emoji both of its units are removed, so a caret of
        // 2 gives the range 0 to 2.
        const qint64 width = caret >= 2 && v.text[caret - 1].isLowSurrogate() ? 2 : 1;
        TextEditingDelta d;
        d.kind = TextEditingDelta::Kind::Deletion;
        d.oldText = v.text;
        d.range = EditorRange(caret - width, caret);
        d.selection = EditorSelection::collapsed(caret - width);
        return d;
    }
    void setDocument(const QString &text, qint64 caret)
    {
        controller->setText(text);
        controller->setSelectionSilently(EditorSelection::collapsed(caret));
        controller->clearDirtyRegion();
        undo.clear();
        // Reset last, so that notifications caused by the setup calls above do not count towards
        // the test.
        notifications = 0;
    }
    quint64 ropeRevision() const { return controller->rope().handle()->revision(); }

    // Members are destroyed in reverse order, so the clock and the history outlive the controller
    // even if TearDown() did not run.
    FakeClock clock;
    UndoRedoController undo;
    std::unique_ptr<ScrivetController> controller;
    int notifications = 0;
};

} // namespace orvane::test
