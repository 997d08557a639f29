/*
 * Holds the rebindable half of the editor's keys as plain values, which Scrivet::_handleKey tries
 * one after another before its fixed keys. If two fields hold the same chord, the one tested first
 * there wins, whatever the order here.
 */
#pragma once

#include "scrivet/view/scrivet_key_activator.h"

namespace orvane {

// The editor's key activators, one per command. The defaults are what the
// IDE passes; duplicateLine and triggerSuggest come from its key map.
struct ScrivetKeyboardShortcuts {
    using A = ScrivetKeyActivator;
    // The flags after the key are shift, then alt, so a lone true means Ctrl+Shift+Home in
    // selectDocumentStart. Matching is exact, which keeps that chord apart from Ctrl+Home.
    A documentStart = A::ctrl(Qt::Key_Home);
    A documentEnd = A::ctrl(Qt::Key_End);
    A selectDocumentStart = A::ctrl(Qt::Key_Home, true);
    A selectDocumentEnd = A::ctrl(Qt::Key_End, true);
    A duplicateLine = A::ctrl(Qt::Key_D);
    A toggleComment = A::ctrl(Qt::Key_Slash);
    A moveLineUp = A::ctrl(Qt::Key_Up, true);
    A moveLineDown = A::ctrl(Qt::Key_Down, true);
    A deleteWordBackward = A::ctrl(Qt::Key_Backspace);
    A deleteWordForward = A::ctrl(Qt::Key_Delete);
    A moveWordLeft = A::ctrl(Qt::Key_Left);
    A moveWordRight = A::ctrl(Qt::Key_Right);
    A selectWordLeft = A::ctrl(Qt::Key_Left, true);
    A selectRight = A::plain(Qt::Key_Right, true);
    A selectLeft = A::plain(Qt::Key_Left, true);
    A selectUp = A::plain(Qt::Key_Up, true);
    A selectDown = A::plain(Qt::Key_Down, true);
    A selectWordRight = A::ctrl(Qt::Key_Right, true);
    A triggerSuggest = A::ctrl(Qt::Key_Space);
    A find = A::ctrl(Qt::Key_F);
    A replace = A::ctrl(Qt::Key_H);
    A selectToLineStart = A::plain(Qt::Key_Home, true);
    A selectToLineEnd = A::plain(Qt::Key_End, true);
    // Shift+Alt without Ctrl: plain leaves control off and both flags are set.
    A addCursorBelow = A::plain(Qt::Key_Down, true, true);
    A addCursorAbove = A::plain(Qt::Key_Up, true, true);
};

} // namespace orvane
