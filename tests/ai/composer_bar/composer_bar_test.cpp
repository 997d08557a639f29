/*
 * Tests the chat composer and its surroundings: the bar with its chips, the prompt queue, the
 * optimisation dialog, the context usage views, the index chip and the attachment viewer. Pure
 * rules are checked as tables against static functions; behaviour is checked by sending clicks,
 * keys, drops and wheel events to widgets in a window and reading back callbacks, controller state
 * or getters. The bar reports actions through callbacks and changes its look when it is given a
 * new state, while the queue view reads the assistant controller and redraws on a later turn of
 * the event loop, so queue tests pump frames between an action and its check.
 */
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"
#include "app/ai/composer_bar/ai_composer_mention_rich_text.h"
#include "app/ai/composer_bar/ai_context_segmented_bar.h"
#include "app/ai/composer_bar/ai_context_usage_panel.h"
#include "app/ai/composer_bar/ai_prompt_optimization_confirm_dialog.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/composer_bar/codebase_index_chip.h"
#include "app/ai/composer_bar/codebase_index_panel.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/url_launcher.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Qt gives keyboard focus to widgets of the active window, so the window is made active by hand,
// whatever the window manager does. The wait runs events until the window is exposed; its result
// is dropped, so a platform that never exposes windows fails in a test's own checks and not here.
void showComposerWindow(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowExposed(window);
}

// The bar in a window, with every callback counted.
struct BarWindow {
    QWidget window;
    AiComposerMentionTextEditingController controller;
    // Owned by the window as its child, so it needs no delete here.
    AiAssistantComposerBarWidget *bar = nullptr;
    int sends = 0, optimizes = 0, attaches = 0, stops = 0, cancels = 0;
    // One entry per drop, holding that drop's paths, so a test can tell one drop of two files from
    // two drops of one.
    QList<QStringList> drops;
    QStringList removedAttachments, removedChips, changedTexts;

    BarWindow()
    {
        // The callbacks capture this, so the struct has to stay where it was built for as long as
        // the bar lives. They only record; none of them changes the bar's text or state, which a
        // real owner would do.
        AiComposerBarCallbacks callbacks;
        callbacks.send = [this] { ++sends; };
        callbacks.optimize = [this] { ++optimizes; };
        callbacks.attach = [this] { ++attaches; };
        callbacks.drop = [this](const QStringList &paths) { drops << paths; };
        callbacks.removeAttachment = [this](const QString &id) { removedAttachments << id; };
        callbacks.removeChip = [this](const QString &id) { removedChips << id; };
        callbacks.stop = [this] { ++stops; };
        callbacks.textChanged = [this](const QString &text) { changedTexts << text; };
        callbacks.cancelEdit = [this] { ++cancels; };
        bar = new AiAssistantComposerBarWidget(&controller, nullptr, std::move(callbacks), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        window.resize(520, 260);
        showComposerWindow(&window);
        bar->textField()->editor()->setFocus();
    }

    // The inner widget that takes the typing. Test keys have to be sent to it, as the bar and the
    // text field are only its containers.
    QWidget *editor() const { return bar->textField()->editor(); }
    // Asks whether the widget would be visible if the window were, so the answer does not hang on
    // the window's own visibility.
    bool shown(QWidget *w) const { return w->isVisibleTo(&window); }
};

AiComposerContextChip composerChip(const QString &id, const QString &label, const QString &path)
{
    AiComposerContextChip chip;
    chip.id = id;
    chip.label = label;
    chip.path = path;
    return chip;
}

// The local path is left at its default; a test that wants a preview sets it afterwards.
ChatPendingAttachmentModel composerAttachment(const QString &id, const QString &name, const QString &mime)
{
    ChatPendingAttachmentModel attachment;
    attachment.id = id;
    attachment.fileName = name;
    attachment.mimeType = mime;
    return attachment;
}

} // namespace

TEST(ComposerBarTest, SendButtonFollowsTheQueueAndEditRules)
{
    struct Case {
        const char *name;
        AiComposerBarState state;
        bool hasContent;
        AiComposerSendButtonLook look;
    };
    // Sets the five fields these cases vary. Whether there is content is passed separately, since
    // typed text, chips and attachments can each supply it.
    const auto state = [](bool canQueue, bool queuePending, bool editing, bool optimizing, qsizetype queued) {
        AiComposerBarState s;
        s.canQueue = canQueue;
        s.queuePending = queuePending;
        s.editing = editing;
        s.optimizing = optimizing;
        s.queuedPromptCount = queued;
        return s;
    };
    // The expected look holds whether the button is enabled, whether it queues, and its tooltip.
    // The cases fix the order of the rules: editing beats queueing, so an edit is sent at once;
    // queueing beats prompts still waiting; waiting prompts on their own disable the button, and
    // so does a running rewrite. The waiting count joins the tooltip when the button queues and
    // the count is above zero: a count of 2 gives "Queue message (2 waiting)", while an edit with
    // a count of 1 leaves it out.
    const Case cases[] = {
        {"idle with text", state(false, false, false, false, 0), true, {true, false, "Send"}},
        {"idle empty", state(false, false, false, false, 0), false, {false, false, "Send"}},
        {"queued prompts still sending", state(false, true, false, false, 0), true,
         {false, false, "Queued messages are sending"}},
        {"busy turn queues", state(true, false, false, false, 0), true, {true, true, "Queue message"}},
        {"busy turn with waiting prompts", state(true, true, false, false, 2), true,
         {true, true, "Queue message (2 waiting)"}},
        {"busy turn, empty field", state(true, false, false, false, 0), false, {false, true, "Queue message"}},
        {"editing while queueing", state(true, false, true, false, 1), true, {true, false, "Send edited message now"}},
        {"editing while queued prompts send", state(false, true, true, false, 0), true,
         {true, false, "Send edited message now"}},
        {"rewrite running", state(false, false, false, true, 0), true, {false, false, "Send"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiAssistantComposerBarWidget::sendButtonLook(c.state, c.hasContent), c.look) << c.name;
}

TEST(ComposerBarTest, StopShowsWhileBusyAndSendWaitsForContent)
{
    BarWindow w;
    EXPECT_FALSE(w.shown(w.bar->stopButton()));
    EXPECT_FALSE(w.bar->sendButton()->isEnabled());

    AiComposerBarState busy;
    // Two separate flags: the send button's look is tested through canQueue without busy, while
    // the Stop button is expected here with both set. The field is still empty, so sending stays
    // disabled even though queueing is allowed.
    busy.busy = true;
    busy.canQueue = true;
    w.bar->setState(busy);
    EXPECT_TRUE(w.shown(w.bar->stopButton()));
    EXPECT_FALSE(w.bar->sendButton()->isEnabled());
    EXPECT_FALSE(w.bar->optimizeButton()->isEnabled());
    QTest::mouseClick(w.bar->stopButton(), Qt::LeftButton);
    EXPECT_EQ(w.stops, 1);

    // Typing while the turn runs makes the send button queue the prompt.
    QTest::keyClicks(w.editor(), QStringLiteral("next"));
    EXPECT_EQ(w.controller.text(), QStringLiteral("next"));
    EXPECT_TRUE(w.bar->sendButton()->isEnabled());
    EXPECT_EQ(w.bar->sendButton()->iconName(), QStringLiteral("queue"));
    EXPECT_EQ(w.changedTexts.last(), QStringLiteral("next"));

    // A fresh state replaces the old one whole, but the typed text lives in the controller and
    // stays. The button therefore remains enabled and only its icon goes back from queueing to
    // sending.
    w.bar->setState(AiComposerBarState{});
    EXPECT_FALSE(w.shown(w.bar->stopButton()));
    EXPECT_TRUE(w.bar->sendButton()->isEnabled());
    EXPECT_EQ(w.bar->sendButton()->iconName(), QStringLiteral("arrow_upward"));
    EXPECT_TRUE(w.bar->optimizeButton()->isEnabled());
    QTest::mouseClick(w.bar->sendButton(), Qt::LeftButton);
    EXPECT_EQ(w.sends, 1);
    QTest::mouseClick(w.bar->optimizeButton(), Qt::LeftButton);
    EXPECT_EQ(w.optimizes, 1);
}

TEST(ComposerBarTest, EnterSendsShiftEnterBreaksTheLineEscapeCancelsAnEdit)
{
    BarWindow w;
    QTest::keyClicks(w.editor(), QStringLiteral("hi"));
    // Shift+Enter goes into the text as a newline, and the send count has to stay at zero.
    QTest::keyClick(w.editor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.sends, 0);
    EXPECT_EQ(w.controller.text(), QStringLiteral("hi\n"));

    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_EQ(w.sends, 1);
    // Sending leaves the text alone: the bar only calls its callback, and clearing the field is up
    // to whoever receives it.
    EXPECT_EQ(w.controller.text(), QStringLiteral("hi\n"));

    // Escape does nothing unless an earlier prompt is being edited.
    QTest::keyClick(w.editor(), Qt::Key_Escape);
    EXPECT_EQ(w.cancels, 0);
    AiComposerBarState editing;
    editing.editing = true;
    w.bar->setState(editing);
    EXPECT_TRUE(w.shown(w.bar->cancelEditButton()));
    EXPECT_TRUE(AiAssistantComposerBarWidget::hintFor(editing, false).startsWith(QStringLiteral("Edit message…")));
    QTest::keyClick(w.editor(), Qt::Key_Escape);
    EXPECT_EQ(w.cancels, 1);
    // Cancelling only reports. The bar is still in the editing state after Escape, so the button
    // is still there and brings the count to 2.
    QTest::mouseClick(w.bar->cancelEditButton(), Qt::LeftButton);
    EXPECT_EQ(w.cancels, 2);
}

TEST(ComposerBarTest, AttachAndDroppedFilesReachTheirCallbacks)
{
    BarWindow w;
    QTest::mouseClick(w.bar->attachButton(), Qt::LeftButton);
    EXPECT_EQ(w.attaches, 1);

    // Sends the enter and drop events straight to the input box, because a real drag would need
    // the platform's own drag loop. Both events hold a plain pointer to the mime data, so it has
    // to outlive them within this call. The box lights up on entry for any list of addresses, even
    // one with no local file in it; the drop is where they are sorted out.
    const auto dropOn = [&](const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = w.bar->inputBox()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.bar->inputBox(), &enter);
        EXPECT_TRUE(w.bar->isDragOver());
        EXPECT_EQ(w.bar->textField()->decoration().hintText.value_or(QString()),
                  QStringLiteral("Drop files or folders to add context…"));
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.bar->inputBox(), &drop);
        EXPECT_FALSE(w.bar->isDragOver());
    };
    // Three items go in and two come out: the web address is left out, the two local paths keep
    // their order, and they arrive in a single callback.
    dropOn({QUrl::fromLocalFile(QStringLiteral("/tmp/shot.png")), QUrl(QStringLiteral("https://example.com/x")),
            QUrl::fromLocalFile(QStringLiteral("/tmp/notes"))});
    ASSERT_EQ(w.drops.size(), 1);
    EXPECT_EQ(w.drops[0], (QStringList{QStringLiteral("/tmp/shot.png"), QStringLiteral("/tmp/notes")}));

    // Items without a local path only end the drag.
    dropOn({QUrl(QStringLiteral("https://example.com/y"))});
    // Still the one entry from the first drop: an empty list is not reported.
    EXPECT_EQ(w.drops.size(), 1);
}

TEST(ComposerBarTest, PillsRemoveTheirChipOrAttachment)
{
    BarWindow w;
    EXPECT_FALSE(w.shown(w.bar->chipsRow()));
    // A row without pills claims no height, so a layout that asks for it leaves no gap.
    EXPECT_EQ(w.bar->chipsRow()->heightForWidth(400), 0);

    AiComposerBarState state;
    state.contextChips = {composerChip(QStringLiteral("c1"), QStringLiteral("main.dart"), QStringLiteral("lib/main.dart"))};
    state.pendingAttachments = {composerAttachment(QStringLiteral("a1"), QStringLiteral("notes.txt"),
                                                   QStringLiteral("text/plain"))};
    w.bar->setState(state);
    // Chips or attachments alone are content to send.
    EXPECT_TRUE(w.bar->sendButton()->isEnabled());
    // Context chips come before attachments, so pills[0] is c1 and pills[1] is a1. The pointers
    // survive the clicks below because the callbacks merely note the id; an owner that answered
    // with a new state could have the pills replaced between the two clicks.
    const QList<AiComposerChipPillWidget *> pills = w.bar->chipsRow()->pills();
    ASSERT_EQ(pills.size(), 2);
    EXPECT_TRUE(w.shown(w.bar->chipsRow()));
    EXPECT_GT(w.bar->chipsRow()->heightForWidth(400), 0);
    EXPECT_EQ(pills[1]->label(), QStringLiteral("notes.txt"));
    // A text file has no preview.
    EXPECT_EQ(pills[1]->tapArea(), nullptr);

    QTest::mouseClick(pills[0]->removeButton(), Qt::LeftButton);
    QTest::mouseClick(pills[1]->removeButton(), Qt::LeftButton);
    // Each kind has its own callback, so an id in the wrong list would show that the two were
    // mixed up.
    EXPECT_EQ(w.removedChips, QStringList{QStringLiteral("c1")});
    EXPECT_EQ(w.removedAttachments, QStringList{QStringLiteral("a1")});

    w.bar->setState(AiComposerBarState{});
    EXPECT_FALSE(w.shown(w.bar->chipsRow()));
}

TEST(ComposerBarTest, ChipsRowTakesNoSpaceWhenEmptyAndOffersPreviewsOnlyForPicturesAndVideos)
{
    BarWindow w;
    // A hidden row is left out of the box's layout: it takes no space.
    EXPECT_FALSE(w.bar->chipsRow()->isVisibleTo(&w.window));
    AiComposerBarState withChip;
    withChip.contextChips = {composerChip("c", "main.dart", "lib/main.dart")};
    w.bar->setState(withChip);
    EXPECT_TRUE(w.bar->chipsRow()->isVisibleTo(&w.window));
    w.bar->setState(AiComposerBarState{});
    EXPECT_FALSE(w.bar->chipsRow()->isVisibleTo(&w.window));

    // The tooltip may shorten a long path, but the file name at the end has to survive, since it
    // tells the reader which file is meant.
    const QString absolute = QStringLiteral("/home/someone/projects/shop/lib/screens/checkout/cart_page.dart");
    const QString tooltip = AiComposerContextChipsRowWidget::chipTooltip(composerChip("c", "cart_page.dart", absolute));
    EXPECT_LT(tooltip.size(), absolute.size());
    EXPECT_TRUE(tooltip.endsWith(QStringLiteral("cart_page.dart"))) << tooltip.toStdString();

    struct Case {
        const char *name, *mime;
        bool local;
        bool taps;
    };
    // A tap needs both a kind that can be shown and a place to load it from. The same PNG taps
    // with a local path and does not without one; SVG and PDF do not tap even with a local file.
    const Case cases[] = {
        {"shot.png", "image/png", true, true},        {"clip.mp4", "video/mp4", true, true},
        {"shot.png", "image/png", false, false},      {"logo.svg", "image/svg+xml", true, false},
        {"brief.pdf", "application/pdf", true, false},
    };
    for (const Case &c : cases) {
        ChatPendingAttachmentModel attachment = composerAttachment("a", c.name, c.mime);
        // No storage link is set in either case, so an attachment without a local path has no
        // source at all.
        attachment.localPath = c.local ? QStringLiteral("/tmp/") + QString::fromLatin1(c.name) : QString();
        EXPECT_EQ(bool(AiComposerContextChipsRowWidget::attachmentPill(&w.window, attachment).onTap), c.taps)
            << c.name << " local " << c.local;
    }
}

TEST(ComposerBarTest, ChipPillCutsALongLabelAndNamesPathsShortly)
{
    QWidget window;
    const QString longName = QString(80, QLatin1Char('x')) + QStringLiteral(".png");
    auto *pill = new AiComposerChipPillWidget(
        {QStringLiteral("image"), longName, longName, AiComposerChipPillWidget::attachmentColors(), [] {}, {}}, &window);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(pill);
    // The stretch takes the spare width. Without it the layout could widen the pill across the 600
    // pixel window, and the limit would not be tested against the pill's own size.
    layout->addStretch(1);
    window.resize(600, 60);
    showComposerWindow(&window);
    EXPECT_LE(pill->width(), AiComposerChipPillWidget::maxPillWidth);
    // U+2026 is the ellipsis: the shown label is cut at its end to fit.
    EXPECT_TRUE(pill->shownLabel().endsWith(QChar(0x2026))) << pill->shownLabel().toStdString();

    EXPECT_EQ(AiComposerContextChipsRowWidget::chipTooltip(composerChip("c", "Home", QString())), QStringLiteral("Home"));
    AiComposerContextChip noPath = composerChip("c", "Home", QString());
    // A path that is unset and one that is null or empty both fall back to the label.
    noPath.path.reset();
    EXPECT_EQ(AiComposerContextChipsRowWidget::chipTooltip(noPath), QStringLiteral("Home"));
    // SVG is an image type by name but gets the plain file icon, in line with its having no
    // preview.
    EXPECT_EQ(AiComposerContextChipsRowWidget::attachmentIcon(QStringLiteral("image/svg+xml")), QStringLiteral("attach_file"));
    EXPECT_EQ(AiComposerContextChipsRowWidget::attachmentIcon(QStringLiteral("video/mp4")), QStringLiteral("videocam"));
}

TEST(ComposerBarTest, MentionRichTextHighlightsMentionsAndKeepsTheRestPlain)
{
    // The tags are there to show that typed markup is kept as text and not interpreted.
    const QString text = QStringLiteral("Look at @lib/main.dart and <b>bold</b>");
    AiComposerMentionRichText shown(text, TextStyleSpec{}, {});
    const StyledTextSpans spans = shown.spans();
    QString joined;
    int pills = 0;
    for (const StyledTextSpan &span : spans) {
        // Joining the spans has to give back the exact input, which catches a character lost or
        // doubled at the edge of a mention.
        joined += span.text;
        // A background marks a mention. It has no tap here because the widget was built without an
        // attachment lookup.
        if (span.style.background) {
            ++pills;
            EXPECT_EQ(span.text, QStringLiteral("@lib/main.dart"));
            EXPECT_FALSE(span.hasTap());
        }
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(pills, 1);
    EXPECT_EQ(shown.text(), text);

    // Both entries share a file name but only the picture can be previewed. The document comes
    // first in the list, so the lookup has to pass over it and not stop at the first match by
    // name.
    MessageAttachmentModel doc;
    doc.fileName = QStringLiteral("shot.png");
    doc.mimeType = QStringLiteral("text/plain");
    MessageAttachmentModel image = doc;
    image.mimeType = QStringLiteral("image/png");
    image.storageUrl = QStringLiteral("https://files.example/shot.png");
    // No attachments gives no lookup function at all, which differs from a lookup that finds
    // nothing, as in the last check.
    EXPECT_FALSE(AiComposerMentionRichText::attachmentLookup({}).has_value());
    const auto lookup = AiComposerMentionRichText::attachmentLookup({doc, image});
    ASSERT_TRUE(lookup.has_value());
    const std::optional<ChatAttachmentPreviewSource> source = (*lookup)(QStringLiteral("shot.png"));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(source->storageUrl, image.storageUrl);
    EXPECT_FALSE((*lookup)(QStringLiteral("other.png")).has_value());
}

// ---- Queue view ------------------------------------------------------------------

namespace {

const QString kComposerQueueChat = QStringLiteral("C1");

// Chat C1 of project P open and selected; the queue store emptied for P.
class PromptQueueViewTest : public AssistantFixture {
public:
    PromptQueueViewTest()
    {
        // Storage has to be in place before the queue store writes to it. The store is one shared
        // instance, so prompts left by an earlier test would otherwise appear in this one.
        useAppStorage();
        AiPromptQueueStore::instance().save(kProjectId, {});
        world.openProjectId = kProjectId;
        ChatSessionModel chat;
        chat.uid = kComposerQueueChat;
        chat.projectId = kProjectId;
        chat.title = QStringLiteral("Conversation");
        // The chat goes into the backing store and also straight into the controller's fields, so
        // the tests need not wait for a load. The path spells out the project id and has to agree
        // with kProjectId.
        store.put(QStringLiteral("Projects/P/Chats/") + kComposerQueueChat, chat.toMap(false));
        assistant().chat()._projectId = kProjectId;
        assistant().chat()._chats = {chat};
        assistant().chat()._openChatTabIds = {kComposerQueueChat};
        selectChat(assistant(), kComposerQueueChat);
    }

    void queue(const QString &text)
    {
        // Marks the chat's turn as streaming just for the enqueue, then puts the earlier flag
        // back. That leaves a waiting prompt on a chat that is otherwise as it was, and calling it
        // several times builds up a queue in call order.
        const std::shared_ptr<TurnSession> session = assistant().core().ensureTurnSession(kComposerQueueChat);
        const bool wasStreaming = session->record().isStreaming;
        session->setStreaming(true);
        assistant().composer()._promptText = text;
        EXPECT_TRUE(assistant().enqueuePrompt(text, kComposerQueueChat));
        session->setStreaming(wasStreaming);
        // The controller tells its views on the next turn of the event loop.
        pumpFrames();
    }
};

} // namespace

TEST_F(PromptQueueViewTest, ShowsTheSelectedChatsQueueAndHidesWhenEmpty)
{
    QWidget window;
    auto *view = new AiPromptQueueWidget(assistant(), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    window.resize(480, 400);
    showComposerWindow(&window);
    // An empty queue hides the whole view, not just its rows.
    EXPECT_FALSE(view->isVisibleTo(&window));

    queue(QStringLiteral("Add a login screen"));
    queue(QStringLiteral("Then a settings page"));
    ASSERT_EQ(view->shownQueue().size(), 2);
    EXPECT_TRUE(view->isVisibleTo(&window));
    EXPECT_EQ(view->headerLabel()->text(), QStringLiteral("2 queued"));
    // The id is kept, not the row: rows are created anew when the queue changes, while the id
    // stays valid.
    const QString firstId = view->shownQueue()[0].id;
    ASSERT_NE(view->rowFor(firstId), nullptr);

    // A change elsewhere in the controller does not rebuild the rows.
    const int rebuilds = view->rebuildCount();
    assistant().notifyListeners();
    EXPECT_EQ(view->rebuildCount(), rebuilds);

    // Collapsing removes the rows, so the lookup gives null, while the header with its clear
    // button stays.
    view->setExpanded(false);
    EXPECT_EQ(view->rowFor(firstId), nullptr);
    EXPECT_TRUE(view->clearButton()->isVisibleTo(&window));
    view->setExpanded(true);

    // The row's own "Remove" takes its prompt out of the chat's queue.
    auto *remove = view->rowFor(firstId)->findChild<OrvaneInkWell *>(QStringLiteral("Remove"));
    ASSERT_NE(remove, nullptr);
    // The signal is emitted directly because a row's actions stay hidden until the pointer or the
    // keyboard is on it, and a click needs a visible target.
    Q_EMIT remove->tapped();
    pumpFrames();
    ASSERT_EQ(view->shownQueue().size(), 1);
    EXPECT_EQ(view->shownQueue()[0].text, QStringLiteral("Then a settings page"));
    EXPECT_EQ(view->headerLabel()->text(), QStringLiteral("1 queued"));

    QTest::mouseClick(view->clearButton(), Qt::LeftButton);
    pumpFrames();
    EXPECT_TRUE(view->shownQueue().isEmpty());
    // The controller is checked as well as the view: clearing has to empty the queue itself and
    // not just its display.
    EXPECT_TRUE(assistant().promptQueue().isEmpty());
    EXPECT_FALSE(view->isVisibleTo(&window));
}

TEST_F(PromptQueueViewTest, TheEditedPromptIsMarked)
{
    QWidget window;
    auto *view = new AiPromptQueueWidget(assistant(), &window);
    (new QVBoxLayout(&window))->addWidget(view);
    showComposerWindow(&window);
    queue(QStringLiteral("First"));
    queue(QStringLiteral("Second"));
    ASSERT_EQ(view->shownQueue().size(), 2);
    const QString secondId = view->shownQueue()[1].id;
    // Taking a prompt into the composer leaves it in the queue. Its row is found again afterwards
    // and carries the mark, while the other row does not.
    assistant().restoreQueuedPromptToComposer(secondId);
    pumpFrames();
    ASSERT_EQ(assistant().editingQueuedPromptId(), std::optional<QString>(secondId));
    EXPECT_NE(view->rowFor(secondId)->findChild<QLabel *>(QStringLiteral("queue-row-editing")), nullptr);
    EXPECT_EQ(view->rowFor(view->shownQueue()[0].id)->findChild<QLabel *>(QStringLiteral("queue-row-editing")), nullptr);
}

TEST(ComposerBarTest, ADroppedQueueRowTakesItsPositionAfterTheMove)
{
    struct Case {
        int from, dropIndex, final;
    };
    // Qt counts drop places before the dragged row is taken out.
    const Case cases[] = {{0, 3, 2}, {0, 2, 1}, {2, 0, 0}, {1, 1, 1}, {1, 2, 1}, {2, 1, 1}};
    // Example: row 0 dropped at place 3, after the last of three rows. Taking the row out moves
    // the later places down by one, so it ends at 3 - 1 = 2. Moving up needs no correction, so 2
    // to 0 stays 0. The places just before and just after a row, 1 and 2 for row 1, both leave it
    // where it is.
    for (const Case &c : cases)
        EXPECT_EQ(AiPromptQueueWidget::finalPositionForDrop(c.from, c.dropIndex), c.final)
            << c.from << " dropped at " << c.dropIndex;
}

TEST_F(PromptQueueViewTest, DroppingARowReordersTheChatsQueue)
{
    QWidget window;
    auto *view = new AiPromptQueueWidget(assistant(), &window);
    (new QVBoxLayout(&window))->addWidget(view);
    window.resize(480, 400);
    showComposerWindow(&window);
    queue(QStringLiteral("one"));
    queue(QStringLiteral("two"));
    queue(QStringLiteral("three"));
    ASSERT_EQ(view->shownQueue().size(), 3);
    // Reads the controller's queue, so the order is checked where it is kept and not merely as
    // drawn.
    const auto texts = [this] {
        QStringList out;
        for (const AiPromptQueueItem &item : assistant().promptQueue())
            out << item.text;
        return out;
    };
    // Below the last row: the drop place after it.
    const QWidget *last = view->rowFor(view->shownQueue()[2].id);
    // With three rows there are four drop places, 0 to 3. The bottom edge of the last row means
    // the place after it, and the top of the view means the place before the first.
    EXPECT_EQ(view->dropIndexAt(last->geometry().bottom()), 3);
    EXPECT_EQ(view->dropIndexAt(0), 0);

    // Row 0 goes to place 3 and so to position 2: one, two, three becomes two, three, one.
    view->dropRow(0, 3);
    pumpFrames();
    EXPECT_EQ(texts(), (QStringList{"two", "three", "one"}));
    EXPECT_EQ(view->shownQueue()[2].text, QStringLiteral("one"));
    // Dropped where it started, or outside the list: nothing moves.
    const int rebuilds = view->rebuildCount();
    view->dropRow(1, 1);
    view->dropRow(1, 2);
    // Row 5 does not exist in a queue of three, so the call has to be ignored without touching the
    // list.
    view->dropRow(5, 0);
    pumpFrames();
    EXPECT_EQ(texts(), (QStringList{"two", "three", "one"}));
    // The order alone could also match after a needless save and redraw; the unchanged count rules
    // the redraw out.
    EXPECT_EQ(view->rebuildCount(), rebuilds);
}

TEST_F(PromptQueueViewTest, SendNowOnAPromptRemovedMeanwhileSaysSo)
{
    auto *page = new QWidget;
    OrvaneScaffoldMessenger messenger(page);
    auto *view = new AiPromptQueueWidget(assistant(), page);
    (new QVBoxLayout(page))->addWidget(view);
    messenger.resize(480, 400);
    showComposerWindow(&messenger);
    queue(QStringLiteral("soon gone"));
    const QString id = view->shownQueue()[0].id;
    QWidget *row = view->rowFor(id);
    ASSERT_NE(row, nullptr);
    // Fetched before the prompt is removed, while its row is certain to exist.
    auto *sendNow = row->findChild<OrvaneInkWell *>(QStringLiteral("Send now — stop current response and send this"));
    ASSERT_NE(sendNow, nullptr);

    // Removed by another action; the row is still drawn until the next frame.
    assistant().removeQueuedPrompt(id);
    // No frames may be pumped between the removal and this tap. The row would be redrawn away, and
    // the action pointer would be left pointing at a deleted widget.
    Q_EMIT sendNow->tapped();
    // The message comes through the event loop, so it is polled for and not read at once.
    QTRY_VERIFY(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->content, QStringLiteral("Queued message not found."));
}

// Keyboard alone: Tab stops at a queued prompt's row, which brings out its
// actions, then at each of them; Space or Enter runs the one it is on, and
// the keyboard stays in the list while its rows come and go.
TEST_F(PromptQueueViewTest, TheKeyboardReachesAndRunsEachActionOfAQueuedPrompt)
{
    auto *page = new QWidget;
    OrvaneScaffoldMessenger messenger(page);
    // The two line edits stand on either side of the queue, so the test can see where the keyboard
    // enters the list and where it goes once the list is empty.
    auto *before = new QLineEdit(page);
    auto *view = new AiPromptQueueWidget(assistant(), page);
    auto *after = new QLineEdit(page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    messenger.resize(480, 500);
    showComposerWindow(&messenger);
    queue(QStringLiteral("one"));
    queue(QStringLiteral("two"));
    queue(QStringLiteral("three"));
    ASSERT_EQ(view->shownQueue().size(), 3);
    const QString one = view->shownQueue()[0].id, two = view->shownQueue()[1].id, three = view->shownQueue()[2].id;
    // A row clipped by its container has an empty visible region. The window has to be tall enough
    // for all three rows, or the focus checks would run against rows the user cannot see.
    for (const AiPromptQueueItem &item : view->shownQueue())
        EXPECT_FALSE(view->rowFor(item.id)->visibleRegion().isEmpty()) << "on screen: " << item.text.toStdString();
    // Looks the action up afresh on each use, since a pointer kept across a queue change could
    // belong to a deleted row. Null means the row is gone or has no such action.
    const auto action = [&](const QString &id, const char *tooltip) -> QWidget * {
        QWidget *row = view->rowFor(id);
        return row ? row->findChild<OrvaneInkWell *>(QString::fromUtf8(tooltip)) : nullptr;
    };
    const char *const sendNow = "Send now — stop current response and send this";
    const char *const edit = "Edit in composer";
    const char *const remove = "Remove";
    const auto texts = [this] {
        QStringList out;
        for (const AiPromptQueueItem &item : assistant().promptQueue())
            out << item.text;
        return out;
    };
    // The native window handle exists only once the window has been shown, so this has to come
    // after showComposerWindow.
    QWindow *window = messenger.windowHandle();
    // Keys go to the window and not to a chosen widget, so Qt delivers them by focus as it does
    // for a user. Naming the target would hide a broken focus order.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pressOnKeyboard(window, key, modifiers);
        pumpFrames();
    };
    before->setFocus(Qt::OtherFocusReason);

    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->clearButton());
    // Taken while the focus is on the clear button, to be compared with the same row once it has
    // the focus.
    const QImage rowUnfocused = view->rowFor(one)->grab().toImage();
    ASSERT_FALSE(action(one, sendNow)->isVisible()) << "no pointer over the row";
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->rowFor(one));
    EXPECT_TRUE(action(one, sendNow)->isVisible());
    EXPECT_NE(view->rowFor(one)->grab().toImage(), rowUnfocused) << "the row shows the keyboard is on it";
    // The Tab order inside a row is send, edit, remove. Each stop must also show its focus ring,
    // so that the user can see which action Space or Enter would run.
    for (const char *tooltip : {sendNow, edit, remove}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), action(one, tooltip)) << tooltip;
        EXPECT_TRUE(OrvaneFocusRing::isShownOn(action(one, tooltip))) << tooltip;
    }
    // The fourth Tab leaves the first row. Its actions hide again, which must not keep Shift+Tab
    // from reaching them on the way back.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->rowFor(two));
    EXPECT_FALSE(action(one, sendNow)->isVisible()) << "the keyboard left the first row";
    // Back the other way, the actions come before their row.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    // An assertion and not an expectation, because the next key runs whatever has the focus.
    ASSERT_EQ(QApplication::focusWidget(), action(one, remove));

    press(Qt::Key_Space);
    EXPECT_EQ(texts(), (QStringList{"two", "three"}));
    // The focused button is deleted together with its row, so the view has to move the focus on
    // itself; otherwise the keyboard user would lose their place.
    EXPECT_EQ(QApplication::focusWidget(), view->rowFor(two)) << "the row now in the removed one's place";

    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), action(two, sendNow));
    press(Qt::Key_Space);
    // The send goes on without the test; the prompt leaves the queue first.
    ASSERT_TRUE(driveUntil([&] { return texts() == QStringList{QStringLiteral("three")}; }, 1000))
        << texts().join(QLatin1Char(',')).toStdString();
    // Sending takes the row away as well, and again the focus lands on the row that follows.
    EXPECT_EQ(QApplication::focusWidget(), view->rowFor(three));

    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), action(three, edit));
    // Return runs the focused action just as Space does above.
    press(Qt::Key_Return);
    EXPECT_EQ(assistant().editingQueuedPromptId(), std::optional<QString>(three));
    EXPECT_NE(view->rowFor(three)->findChild<QLabel *>(QStringLiteral("queue-row-editing")), nullptr);
    // The prompt stays in the queue, but its row is a new widget, so the focus has to be carried
    // over from the old one.
    EXPECT_EQ(QApplication::focusWidget(), view->rowFor(three)) << "its row, redrawn with the mark";

    // From the row itself three Tabs pass send and edit and stop at remove.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), action(three, remove));
    press(Qt::Key_Space);
    EXPECT_TRUE(texts().isEmpty());
    // No row is left to take the focus and the empty view hides, so the next field in the window
    // gets it.
    EXPECT_EQ(QApplication::focusWidget(), after) << "with the list gone the keyboard goes on past it";
}

// ---- Optimisation confirmation ------------------------------------------------------

TEST(ComposerBarTest, OptimizeConfirmationAnswersByItsButtonsAndRemembersTheOptOut)
{
    QTemporaryDir folder;
    // A store of its own in a fresh folder, so no earlier opt-out can suppress the dialog. The
    // folder is declared first and therefore outlives the store.
    GetStorageHelper storage;
    runTask(storage.initAt(folder.path()));
    enum class Way { Optimize, CloseButton, Escape, Barrier };
    struct Case {
        Way way;
        bool tick;
        bool answer;
        bool stored;
    };
    // The order matters: the cases share one store, and the last one saves the opt-out, after
    // which no dialog opens. The first two show that a ticked box counts for nothing when the
    // dialog is dismissed; it is stored only together with a yes.
    const Case cases[] = {{Way::CloseButton, true, false, false},
                          {Way::Escape, true, false, false},
                          {Way::Barrier, false, false, false},
                          {Way::Optimize, false, true, false},
                          {Way::Optimize, true, true, true}};
    for (const Case &c : cases) {
        QWidget window;
        window.resize(800, 600);
        showComposerWindow(&window);
        // The dialog is already open when this returns, so its route can be looked up without
        // pumping events.
        auto answer = observe(showAiPromptOptimizationConfirmDialog(&window, QStringLiteral("This uses about 120 tokens."), storage));
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
        ASSERT_NE(route, nullptr) << int(c.way);
        auto *dialog = route->findChild<OrvaneConfirmDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Optimize prompt?"));
        EXPECT_EQ(dialog->options().icon, QStringLiteral("auto_fix_high")) << "the magic wand, not the warning sign";
        EXPECT_EQ(dialog->options().iconColor, QColor::fromRgb(0xF7951F));
        EXPECT_EQ(dialog->options().maxWidth, 440);
        // There is no Cancel button; declining goes through the close button, Escape or the
        // barrier.
        EXPECT_EQ(dialog->cancelButton(), nullptr);
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Optimize"));
        auto *skip = route->findChild<QCheckBox *>(QStringLiteral("AiPromptOptimizationSkip"));
        ASSERT_NE(skip, nullptr);
        EXPECT_EQ(skip->text(), QStringLiteral("Don't show again"));
        if (c.tick)
            skip->setChecked(true);
        switch (c.way) {
        case Way::Optimize:
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            break;
        case Way::CloseButton:
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            break;
        case Way::Escape:
            // Escape goes to the focused widget, as a real key would, or to the route if nothing
            // has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route, Qt::Key_Escape);
            break;
        case Way::Barrier:
            // A click near the window's corner, outside the dialog's box, lands on the route
            // itself, which acts as the barrier.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        // Closing finishes the task later, so the answer and the store are read once it is done.
        ASSERT_TRUE(pumpUntil([&] { return answer->done; }, 3000)) << int(c.way);
        EXPECT_EQ(*answer->value, c.answer) << int(c.way);
        EXPECT_EQ(AiPromptOptimizationConfirmDialog::skipConfirmation(storage), c.stored) << int(c.way);
    }
    // Once opted out, the next request is confirmed without a dialog.
    QWidget window;
    showComposerWindow(&window);
    auto answer = observe(showAiPromptOptimizationConfirmDialog(&window, QStringLiteral("Again"), storage));
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }, 3000));
    EXPECT_TRUE(*answer->value);
    // No route at all shows that the yes came from the stored opt-out and not from a dialog left
    // open.
    EXPECT_EQ(OrvaneModalRoutes::instance().topFor(&window), nullptr);
}

// ---- Context usage ----------------------------------------------------------------------

namespace {

AiContextUsageReport usageReport(qint64 system, qint64 conversation, qint64 subagents, qint64 window,
                                 qint64 dropped = 0)
{
    // The nine slots are addressed by position: 0 for system, 5 for subagents, 7 for conversation.
    // The rest stay zero. These indexes have to match the order fromSegmentTokens uses, or the
    // tests would fill other segments without any compile error.
    std::array<qint64, 9> tokens{};
    tokens[0] = system;
    tokens[5] = subagents;
    tokens[7] = conversation;
    return AiContextUsageReport::fromSegmentTokens(tokens, window, dropped);
}

} // namespace

TEST(ComposerBarTest, SegmentedBarSharesTheWidthAndDrawsApartOnHover)
{
    EXPECT_DOUBLE_EQ(AiContextSegmentedBar::hoverGapFor(), 2.4);
    AiContextSegmentedBar bar;
    EXPECT_EQ(bar.sizeHint().height(), 16);
    // The cells share the full width by their part of the tokens in use, not of the context
    // window: 3000 of 4000 gives 300 of 400 pixels and 1000 gives 100, though the window is
    // 200000.
    bar.setReport(usageReport(1000, 3000, 0, 200000));
    QList<QRectF> cells = bar.cellRects(400);
    ASSERT_EQ(cells.size(), 2);
    // Largest first, proportional, touching.
    EXPECT_DOUBLE_EQ(cells[0].width(), 300);
    EXPECT_DOUBLE_EQ(cells[1].width(), 100);
    EXPECT_DOUBLE_EQ(cells[1].left(), cells[0].right());
    // The cell is 8 tall and centred in the bar's height of 16, which leaves (16 - 8) / 2 = 4
    // above it.
    EXPECT_DOUBLE_EQ(cells[0].top(), 4);
    EXPECT_DOUBLE_EQ(cells[0].height(), 8);

    bar.setGap(AiContextSegmentedBar::hoverGapFor());
    bar.setHovered(true);
    cells = bar.cellRects(400);
    // The gap comes out of the cells and not out of the bar: 400 - 2.4 = 397.6 is left to share.
    // Fractions may not add up exactly, hence the tolerance.
    EXPECT_NEAR(cells[1].left() - cells[0].right(), 2.4, 1e-9);
    EXPECT_NEAR(cells[0].width() + cells[1].width(), 400 - 2.4, 1e-9);
    // The height hint is the same while hovered, so the widgets around the bar do not jump.
    EXPECT_EQ(bar.sizeHint().height(), 16);
    bar.setGap(9);
    // A gap of 9 is cut to the upper limit of 4.
    EXPECT_DOUBLE_EQ(bar.gap(), 4);

    // A hidden segment leaves its share to the others.
    bar.setGap(0);
    bar.setReport(usageReport(1000, 1000, 2000, 200000));
    // With all three shown, subagents would take 150 of the 300 pixels and the other two 75 each.
    // Once it is hidden, the two equal ones share the whole width, 150 each.
    bar.setHiddenSegmentIds({QStringLiteral("subagents")});
    cells = bar.cellRects(300);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_DOUBLE_EQ(cells[0].width(), 150);

    // Nothing in the window: the empty track.
    bar.setReport(usageReport(0, 0, 0, 200000));
    EXPECT_TRUE(bar.cellRects(300).isEmpty());
}

TEST(ComposerBarTest, ContextUsagePanelStatesTheNumbersAndNotes)
{
    // A window of zero tokens must not lead to a division by zero: the panel reads 0% full, even
    // though 1234 tokens are in use.
    const AiContextUsageReport noWindow = usageReport(1234, 0, 0, 0);
    EXPECT_EQ(AiContextUsagePanel::percentText(noWindow), QStringLiteral("0% full"));
    EXPECT_EQ(AiContextUsagePanel::tokensText(noWindow), QStringLiteral("~1.2K / 0 tokens"));
    EXPECT_EQ(AiContextUsagePanel::notes(noWindow).size(), 1);
    EXPECT_TRUE(AiContextUsagePanel::notes(noWindow)[0].startsWith(QStringLiteral("Counts use the live context window")));

    // 10000 + 185000 = 195000 of 200000 tokens is 97.5 %, enough for the warning. The general note
    // stays first, so the warning is at index 1.
    const AiContextUsageReport near = usageReport(10000, 185000, 0, 200000);
    ASSERT_TRUE(near.isNearLimit());
    // value() gives an empty string when the index is out of range, so a missing note fails the
    // comparison and does not crash the test.
    EXPECT_EQ(AiContextUsagePanel::notes(near).value(1),
              QStringLiteral("Near the 200K token limit. Older chat will auto-summarize before the next send."));
    // The same counts with three dropped messages: the near-limit note gives way to the full one,
    // and a further note states how many were left out.
    const AiContextUsageReport full = usageReport(10000, 185000, 0, 200000, 3);
    const QStringList fullNotes = AiContextUsagePanel::notes(full);
    EXPECT_EQ(fullNotes.value(1),
              QStringLiteral("Context is full. Older chat is auto-summarized so usage stays within 200K tokens."));
    EXPECT_EQ(fullNotes.value(2), QStringLiteral("3 older message(s) outside the active window"));

    // All zero: every row but the draft is listed.
    const QList<AiContextSegment> rows = AiContextUsagePanel::rowSegments(usageReport(0, 0, 0, 200000), {});
    for (const AiContextSegment &segment : rows)
        EXPECT_NE(segment.id, QStringLiteral("draft"));
    // Subagents holds 5 tokens here, so it is left out for being hidden and not for being empty.
    const QList<AiContextSegment> hidden =
        AiContextUsagePanel::rowSegments(usageReport(0, 0, 5, 200000), {QStringLiteral("subagents")});
    for (const AiContextSegment &segment : hidden)
        EXPECT_NE(segment.id, QStringLiteral("subagents"));

    int closes = 0, includes = 0;
    AiContextUsagePanel without({near, 0, {}, [&] { ++closes; }, [&] { ++includes; }});
    EXPECT_EQ(without.includeAllButton(), nullptr);
    // The second field is the number of items left out. With 0 the include button is not created,
    // so its getter gives null; with 2 it is there.
    AiContextUsagePanel with({near, 2, {}, [&] { ++closes; }, [&] { ++includes; }});
    ASSERT_NE(with.includeAllButton(), nullptr);
    with.resize(300, 460);
    with.show();
    QTest::mouseClick(with.includeAllButton(), Qt::LeftButton);
    EXPECT_EQ(includes, 1);
    QTest::mouseClick(with.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(with.percentLabel()->text(), AiContextUsagePanel::percentText(near));
}

TEST(ComposerBarTest, CodebaseIndexChipColoursByPhaseAndOpensItsPanel)
{
    struct Case {
        CodebaseIndexPhase phase;
        int percent;
        QRgb color;
    };
    // While idle the percentage decides the colour: 100 is green like ready, 0 is a half-faded
    // grey. The comparison includes alpha, so the grey's CC counts as well.
    const Case cases[] = {{CodebaseIndexPhase::ready, 100, 0xFF3FB950}, {CodebaseIndexPhase::idle, 100, 0xFF3FB950},
                          {CodebaseIndexPhase::indexing, 42, 0xFFF7951F}, {CodebaseIndexPhase::error, 0, 0xFFEF4444},
                          {CodebaseIndexPhase::idle, 0, 0xCCD5D2D0}};
    for (const Case &c : cases)
        EXPECT_EQ(CodebaseIndexChip::statusColor(c.phase, c.percent).rgba(), c.color) << int(c.phase);

    ControllerCursorWorkspace workspace;
    QWidget window;
    window.resize(900, 700);
    auto *chip = new CodebaseIndexChip(workspace, &window);
    chip->resize(chip->sizeHint());
    chip->move(700, 20);
    showComposerWindow(&window);
    EXPECT_EQ(chip->percentText(), QString::number(workspace.percentComplete()) + QLatin1Char('%'));
    EXPECT_TRUE(chip->tooltipText().startsWith(QStringLiteral("Codebase index — ")));
    EXPECT_TRUE(chip->tooltipText().endsWith(QStringLiteral("\nCloud workspace")));

    // A click opens the panel at the window's top right; a second click
    // while it is open opens no other.
    QTest::mouseClick(chip, Qt::LeftButton);
    // The panel opens through the event loop, so its pointer is waited for and may be null right
    // after the click.
    ASSERT_TRUE(pumpUntil([&] { return chip->panel() != nullptr && chip->panel()->isVisible(); }, 3000));
    CodebaseIndexPanel *panel = chip->panel();
    const QRect placed(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    EXPECT_EQ(placed.top(), CodebaseIndexChip::panelTopOffset);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: in this 900 wide
    // window a panel whose right() is 889 leaves 900 - 889 - 1 = 10.
    EXPECT_EQ(window.width() - placed.right() - 1, CodebaseIndexChip::panelRightOffset);
    EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("CodebaseIndexPanel")), 1);

    // The barrier closes it, unlike the composer's popups.
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    // Low on the left side, well away from the panel at the top right, so the click reaches the
    // barrier.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 600));
    // The chip's pointer goes back to null on closing. The panel variable above must not be used
    // from here on, as its widget may be gone.
    ASSERT_TRUE(pumpUntil([&] { return chip->panel() == nullptr; }, 3000));

    // So does its close button.
    QTest::mouseClick(chip, Qt::LeftButton);
    // A second opening also shows that the chip had really let go of the first panel.
    ASSERT_TRUE(pumpUntil([&] { return chip->panel() != nullptr && chip->panel()->isVisible(); }, 3000));
    QTest::mouseClick(chip->panel()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return chip->panel() == nullptr; }, 3000));
}

// ---- Attachment preview --------------------------------------------------------------

namespace {

// Encodes a 6 by 4 picture in memory. The unequal sides let a test check the decoded size and
// notice swapped dimensions.
QByteArray previewTestPng()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which the format could be taken, so it is named here.
    image.save(&buffer, "PNG");
    return bytes;
}

// Every address handed to the desktop, by kind, for one test.
struct RecordedOpens {
    QList<QUrl> files, links;
    RecordedOpens()
    {
        // Both hooks are static, so they hold for the whole process and not for one viewer. They
        // return true to report that the address was opened, while nothing reaches the desktop.
        ChatAttachmentImageViewerWidget::setLocalFileOpenerForTest([this](const QUrl &url) {
            files << url;
            return true;
        });
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            links << url;
            return true;
        });
    }
    ~RecordedOpens()
    {
        // The hooks capture this and have to be cleared before the lists go away, or a later test
        // that opens a link would write into a destroyed object.
        ChatAttachmentImageViewerWidget::setLocalFileOpenerForTest({});
        UrlLauncher::setOpenerForTest({});
    }
};

} // namespace

TEST(ChatAttachmentPreviewTest, ALocalPictureShowsAndZoomStopsAtItsLimits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    {
        // The inner block closes the file, which flushes it, before the viewer reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(previewTestPng());
    }
    ChatAttachmentImageViewerWidget viewer({QStringLiteral("shot.png"), QStringLiteral("image/png"), path, {}}, nullptr);
    viewer.resize(400, 300);
    // The class has a show() of its own that hides the one from QWidget, so the base version has
    // to be named.
    viewer.QWidget::show();
    ASSERT_TRUE(viewer.showsPicture());
    EXPECT_EQ(viewer.image().size(), QSize(6, 4));
    EXPECT_TRUE(viewer.errorTitle().isEmpty());

    // Twenty wheel notches of 120 are more than it takes to reach the upper limit, so the zoom has
    // to stop at 8 and not keep growing.
    for (int i = 0; i < 20; ++i) {
        QWheelEvent in(QPointF(200, 150), viewer.mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&viewer, &in);
    }
    EXPECT_DOUBLE_EQ(viewer.zoom(), 8.0);
    // Set directly, a zoom of 0.01 is raised to the lower limit of 0.25.
    viewer.setZoom(0.01);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 0.25);
    QTest::mousePress(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&viewer, QPoint(130, 90));
    QTest::mouseRelease(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(130, 90));
    // The pan is the plain pointer movement, 130 - 100 = 30 and 90 - 100 = -10, and is not scaled
    // by the current zoom of 0.25.
    EXPECT_EQ(viewer.pan(), QPointF(30, -10));

    // A file that is no picture.
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    // Closed before the viewer opens it, so that the written text is on disk. The file exists and
    // can be read, so the error comes from decoding it.
    broken.close();
    ChatAttachmentImageViewerWidget bad({QStringLiteral("broken.png"), QStringLiteral("image/png"), broken.fileName(), {}},
                                        nullptr);
    EXPECT_FALSE(bad.showsPicture());
    EXPECT_EQ(bad.errorTitle(), QStringLiteral("Could not load image"));
}

TEST(ChatAttachmentPreviewTest, AStoredPictureLoadsBehindABusyMarkOrSaysItFailed)
{
    FakeHttpServer server;
    FakeResponse png{200, previewTestPng(), "image/png"};
    // Holding the reply keeps the viewer loading until release(), so the busy mark can be checked
    // without a race against the server.
    png.hold = true;
    // Replies are handed out in the order they are queued: the first viewer gets the picture and
    // the second the 404, though both ask for the same link.
    server.enqueue(png);
    server.enqueue(FakeResponse{404, "missing", "text/plain"});

    const QString link = server.url(QStringLiteral("/o/shot.png")).toString();
    ChatAttachmentImageViewerWidget viewer({QStringLiteral("shot.png"), QStringLiteral("image/png"), {}, link}, nullptr);
    viewer.resize(400, 300);
    viewer.QWidget::show();
    EXPECT_TRUE(viewer.isLoading());
    auto *busy = viewer.findChild<QWidget *>(QStringLiteral("ChatAttachmentImageViewerBusy"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisibleTo(&viewer));
    server.release();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.showsPicture(), 5000);
    EXPECT_FALSE(viewer.isLoading());
    EXPECT_FALSE(busy->isVisibleTo(&viewer));

    ChatAttachmentImageViewerWidget missing({QStringLiteral("gone.png"), QStringLiteral("image/png"), {}, link},
                                            nullptr);
    // This viewer is not shown anywhere in the test, and its load still runs and fails: loading
    // starts on construction and not on the first display.
    QTRY_COMPARE_WITH_TIMEOUT(missing.errorTitle(), QStringLiteral("Could not load image"), 5000);
    // Two requests for one link: the second viewer asked the server again and was not given the
    // picture fetched before.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(ChatAttachmentPreviewTest, OnlyTheAttachmentsOwnFileAndHttpsLinksAreFollowed)
{
    using Kind = ChatAttachmentImageViewerWidget::LinkKind;
    // Blank links count like missing ones. https is a web link, while plain http is accepted for
    // the loopback address and refused for the outside host. A file address gets a kind of its own
    // here, but that alone does not get it opened or shown, as the checks further down confirm.
    const std::pair<std::optional<QString>, Kind> kinds[] = {
        {std::nullopt, Kind::none},
        {QStringLiteral("   "), Kind::none},
        {QStringLiteral("https://files.example.com/a.png"), Kind::web},
        {QStringLiteral("http://files.example.com/a.png"), Kind::none},
        {QStringLiteral("http://127.0.0.1:9/a.png"), Kind::web},
        {QStringLiteral("file:///etc/passwd"), Kind::storeFile},
        {QStringLiteral("javascript:alert(1)"), Kind::none},
        {QStringLiteral("smb://host/share/a.png"), Kind::none},
    };
    for (const auto &[link, kind] : kinds)
        EXPECT_EQ(ChatAttachmentImageViewerWidget::storageLinkKind(link), kind) << link.value_or("none").toStdString();

    // Installed before any viewer is asked to open something, so every opening in this test is
    // recorded.
    RecordedOpens opens;
    // A video opens its own file, else an https link; nothing else.
    ChatAttachmentImageViewerWidget local({QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"),
                                           QStringLiteral("/home/u/clip.mp4"), QStringLiteral("https://x.test/c.mp4")},
                                          nullptr);
    ASSERT_TRUE(local.isVideo());
    ASSERT_NE(local.openButton(), nullptr);
    // The attachment has both a local path and a link; the local file wins and the link is not
    // touched.
    local.openButton()->click();
    EXPECT_EQ(opens.files, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/clip.mp4"))});
    EXPECT_TRUE(opens.links.isEmpty());

    ChatAttachmentImageViewerWidget web({QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"), {},
                                         QStringLiteral("https://x.test/c.mp4")},
                                        nullptr);
    // Without a local path the https link is used.
    web.openExternally();
    EXPECT_EQ(opens.links, QList<QUrl>{QUrl(QStringLiteral("https://x.test/c.mp4"))});

    // A plain http link and a file link to some other place: neither may be handed on, so both
    // counts below still stand at 1 from the two viewers above.
    for (const QString &foreign : {QStringLiteral("http://x.test/c.mp4"), QStringLiteral("file:///home/u/other.mp4")}) {
        ChatAttachmentImageViewerWidget video({QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"), {}, foreign},
                                              nullptr);
        video.openExternally();
    }
    EXPECT_EQ(opens.files.size(), 1);
    EXPECT_EQ(opens.links.size(), 1);

    // Pictures behind a foreign link: nothing is fetched or read.
    FakeHttpServer server;
    server.setHandler([](const FakeRequest &) { return FakeResponse{200, previewTestPng(), "image/png"}; });
    QTemporaryDir dir;
    // The file really exists and holds a valid picture, so a refusal can only come from the link
    // rule and not from a failed read.
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(previewTestPng());
    }
    ChatAttachmentImageViewerWidget plainHttp({QStringLiteral("a.png"), QStringLiteral("image/png"), {},
                                               QStringLiteral("http://files.example.com/a.png")},
                                              nullptr);
    // The two refusals read differently: an http link counts as no source at all, so the image is
    // unavailable, while the file link below has a kind of its own and ends as a failed load.
    EXPECT_EQ(plainHttp.errorTitle(), QStringLiteral("Image unavailable"));
    ChatAttachmentImageViewerWidget foreignFile(
        {QStringLiteral("a.png"), QStringLiteral("image/png"), {}, QUrl::fromLocalFile(outside).toString()}, nullptr);
    EXPECT_FALSE(foreignFile.showsPicture());
    EXPECT_EQ(foreignFile.errorTitle(), QStringLiteral("Could not load image"));
    // A viewer loads from the moment it asks; neither asked.
    EXPECT_FALSE(plainHttp.isLoading());
    EXPECT_FALSE(foreignFile.isLoading());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(ChatAttachmentPreviewTest, ShowIfPreviewableShowsNothingWithoutAPreview)
{
    QWidget context;
    // Three separate reasons for no preview: a type that is not a picture, a picture type the
    // viewer does not handle, and a PNG whose path and link are both blank.
    const ChatAttachmentPreviewSource none[] = {
        {QStringLiteral("doc.pdf"), QStringLiteral("application/pdf"), QStringLiteral("/tmp/doc.pdf"), {}},
        {QStringLiteral("logo.svg"), QStringLiteral("image/svg+xml"), QStringLiteral("/tmp/logo.svg"), {}},
        {QStringLiteral("shot.png"), QStringLiteral("image/png"), QStringLiteral("  "), QStringLiteral("  ")},
    };
    for (const ChatAttachmentPreviewSource &source : none) {
        QCoro::Task<void> task = ChatAttachmentImageViewerWidget::showIfPreviewable(&context, source);
        // The task is finished at once. Had a viewer opened, the task would still be waiting for
        // it to close.
        EXPECT_TRUE(task.isReady()) << source.fileName.toStdString();
    }
}

TEST(ChatAttachmentPreviewTest, TheBoxKeepsItsInsetAndNinetyPercentOfTheWindow)
{
    struct Case {
        QSize window;
        QRect box;
    };
    // 90 % wins in a large window, the 24 inset in a small one.
    for (const Case c : {Case{QSize(1000, 800), QRect(50, 40, 900, 720)}, Case{QSize(300, 200), QRect(24, 24, 252, 152)},
                         Case{QSize(40, 30), QRect(20, 15, 0, 0)}}) {
        // For 1000 x 800, 90 % is 900 x 720, centred at (50, 40). For 300 x 200, 90 % would be 270
        // x 180, but the inset leaves 300 - 48 = 252 by 200 - 48 = 152, and the smaller size wins.
        // At 40 x 30 the inset exceeds the window, so the size is held at zero, at the centre (20,
        // 15), and does not go negative.
        EXPECT_EQ(ChatAttachmentImageViewerWidget::dialogBox(c.window), c.box);
    }

    QWidget window;
    window.resize(1000, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    // The task runs until the viewer is closed, so it is kept to be checked at the end.
    QCoro::Task<void> showing =
        ChatAttachmentImageViewerWidget::show(&window, {QStringLiteral("shot.png"), QStringLiteral("image/png"), path, {}});
    AssistantFixture::pumpFrames(3);
    auto *viewer = window.findChild<QWidget *>(QStringLiteral("ChatAttachmentImageViewer"));
    ASSERT_NE(viewer, nullptr);
    // The same box as the first case above, now measured on the real widget in window coordinates.
    EXPECT_EQ(QRect(viewer->mapTo(&window, QPoint(0, 0)), viewer->size()), QRect(50, 40, 900, 720));
    QTest::keyClick(viewer, Qt::Key_Escape);
    // Escape closes the viewer, and that is what completes the task returned by show().
    QTRY_VERIFY(showing.isReady());
}
