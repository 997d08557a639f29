/*
 * Checks three helpers of the design canvas: the one that turns host key events into JavaScript
 * for the previewed page, the one that fits a device frame into the space available, and the one
 * that words the wait and failure messages. The keyboard tests build QKeyEvents, read the JSON
 * back out of the returned script and compare it as text. The focus test needs a running
 * QApplication and a real window; the frame and copy tests work on plain values.
 */
#include "app/design/design_canvas_device_frame_helper.h"
#include "app/design/design_canvas_idle_copy_helper.h"
#include "app/design/design_canvas_keyboard_bridge_helper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

// Cuts out the JSON between "var p=" (six characters, hence the 6) and the next ";var t=". Both
// markers must be in the script. The ordered type keeps keys as written, where the default one
// would sort them, so dump() can be compared with a literal.
nlohmann::ordered_json payloadOf(const QString &script)
{
    const qsizetype start = script.indexOf(QLatin1String("var p=")) + 6;
    const qsizetype end = script.indexOf(QLatin1String(";var t="), start);
    return nlohmann::ordered_json::parse(script.mid(start, end - start).toStdString());
}

// Modifiers are left empty because javaScriptFor takes their state as separate flags. The native
// key goes in the virtual key slot, after a scan code of 0.
QKeyEvent keyEvent(QEvent::Type type, int key, bool repeat = false, quint32 nativeKey = 0)
{
    return QKeyEvent(type, key, Qt::NoModifier, 0, nativeKey, 0, QString(), repeat);
}

} // namespace

TEST(DesignCanvasKeyboardBridgeTest, ReplaysMappedKeys)
{
    // The event itself carries no Shift; the last flag does, and it turns the key into "A".
    // Without it a letter is sent in lower case, as the "w" row shows, while keyCode keeps the
    // upper-case value (87 for W).
    const QKeyEvent shiftA = keyEvent(QEvent::KeyPress, Qt::Key_A);
    const std::optional<QString> script =
        DesignCanvasKeyboardBridgeHelper::javaScriptFor(shiftA, false, false, false, false, true);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->startsWith(QLatin1String("(function(){var p=")));
    // Dispatched once: bubbling carries it to document and window.
    EXPECT_EQ(script->count(QLatin1String("dispatchEvent(")), 1);
    EXPECT_EQ(payloadOf(*script).dump(),
              R"({"type":"keydown","key":"A","code":"KeyA","keyCode":65,"which":65,"location":0,"repeat":false,)"
              R"("shiftKey":true,"altKey":false,"ctrlKey":false,"metaKey":false})");

    struct Case {
        const char *name;
        QEvent::Type type;
        int key;
        bool repeat;
        // Qt reports one key for both Shift keys and one for both Alt keys, so the side comes from
        // this value: location is 1 for left, 2 for right and 0 for the keys without a side.
        quint32 nativeKey;
        bool shift;
        const char *expected;
    };
    const QList<Case> cases = {
        {"arrow down repeat", QEvent::KeyPress, Qt::Key_Down, true, 0, false,
         R"({"type":"keydown","key":"ArrowDown","code":"ArrowDown","keyCode":40,"which":40,"location":0,"repeat":true,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"arrow left release", QEvent::KeyRelease, Qt::Key_Left, false, 0, false,
         R"({"type":"keyup","key":"ArrowLeft","code":"ArrowLeft","keyCode":37,"which":37,"location":0,"repeat":false,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"lower-case letter", QEvent::KeyPress, Qt::Key_W, false, 0, false,
         R"({"type":"keydown","key":"w","code":"KeyW","keyCode":87,"which":87,"location":0,"repeat":false,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"digit", QEvent::KeyPress, Qt::Key_7, false, 0, false,
         R"({"type":"keydown","key":"7","code":"Digit7","keyCode":55,"which":55,"location":0,"repeat":false,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"space", QEvent::KeyPress, Qt::Key_Space, false, 0, false,
         R"({"type":"keydown","key":" ","code":"Space","keyCode":32,"which":32,"location":0,"repeat":false,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"right shift", QEvent::KeyPress, Qt::Key_Shift, false, 0xffe2, true,
         R"({"type":"keydown","key":"Shift","code":"ShiftRight","keyCode":16,"which":16,"location":2,"repeat":false,"shiftKey":true,"altKey":false,"ctrlKey":false,"metaKey":false})"},
        {"left alt", QEvent::KeyPress, Qt::Key_Alt, false, 0xffe9, false,
         R"({"type":"keydown","key":"Alt","code":"AltLeft","keyCode":18,"which":18,"location":1,"repeat":false,"shiftKey":false,"altKey":false,"ctrlKey":false,"metaKey":false})"},
    };
    for (const Case &c : cases) {
        const QKeyEvent event = keyEvent(c.type, c.key, c.repeat, c.nativeKey);
        const std::optional<QString> replay =
            DesignCanvasKeyboardBridgeHelper::javaScriptFor(event, false, false, false, false, c.shift);
        // Asserted before use, since payloadOf reads the script through the optional.
        ASSERT_TRUE(replay) << c.name;
        EXPECT_EQ(payloadOf(*replay).dump(), c.expected) << c.name;
    }
}

TEST(DesignCanvasKeyboardBridgeTest, LeavesOtherKeysToTheHost)
{
    const QKeyEvent letter = keyEvent(QEvent::KeyPress, Qt::Key_A);
    // An empty result means the host keeps the key. Each of these calls sets one different flag
    // between the first and the last, and one alone is enough to hold back a letter that would
    // otherwise be replayed.
    EXPECT_FALSE(DesignCanvasKeyboardBridgeHelper::javaScriptFor(letter, false, true, false, false, false));
    EXPECT_FALSE(DesignCanvasKeyboardBridgeHelper::javaScriptFor(letter, false, false, false, true, false));
    EXPECT_FALSE(DesignCanvasKeyboardBridgeHelper::javaScriptFor(letter, false, false, true, false, false));
    // These have no flag set, so they are held back because of the key itself.
    for (int key : {int(Qt::Key_F5), int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), int(Qt::Key_Tab),
                    int(Qt::Key_Backspace), int(Qt::Key_Comma), int(Qt::Key_Exclam)}) {
        const QKeyEvent other = keyEvent(QEvent::KeyPress, key);
        EXPECT_FALSE(DesignCanvasKeyboardBridgeHelper::javaScriptFor(other, false, false, false, false, false)) << key;
    }
}

TEST(DesignCanvasKeyboardBridgeTest, HostFocusAndFocusTick)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Created without a parent; addWidget hands both widgets to the window, which deletes them
    // when it goes out of scope.
    auto *field = new QLineEdit;
    auto *label = new QLabel(QStringLiteral("x"));
    // A QLabel has no focus policy by default. This makes it a focusable widget that does not edit
    // text.
    label->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(label);
    window.show();
    // A widget only reports focus while its window is active, so this must come before the
    // setFocus calls.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    EXPECT_TRUE(DesignCanvasKeyboardBridgeHelper::hostIsEditingText());
    // Called with the cursor in a text field, this must leave focus there, or typing in the host
    // would be cut off. With the label focused, the same call below clears the focus.
    DesignCanvasKeyboardBridgeHelper::unfocusHostIfIdle();
    EXPECT_TRUE(field->hasFocus());
    label->setFocus();
    EXPECT_FALSE(DesignCanvasKeyboardBridgeHelper::hostIsEditingText());
    DesignCanvasKeyboardBridgeHelper::unfocusHostIfIdle();
    EXPECT_FALSE(label->hasFocus());

    QSignalSpy ticks(&DesignCanvasKeyboardBridgeHelper::hostWindowFocusTick(), &ChangeNotifier::changed);
    // The counter is shared by the whole process and may already have moved, so the test compares
    // with the value before the call instead of a fixed number.
    const int before = DesignCanvasKeyboardBridgeHelper::hostWindowFocusTick().value();
    DesignCanvasKeyboardBridgeHelper::noteHostWindowFocused();
    EXPECT_EQ(DesignCanvasKeyboardBridgeHelper::hostWindowFocusTick().value(), before + 1);
    EXPECT_EQ(ticks.count(), 1);
}

TEST(DesignCanvasDeviceFrameTest, ChromeAndFit)
{
    // The optional is dereferenced straight away, which is valid because phones and tablets both
    // have a chrome. The platforms in the loop below have none and return an empty optional.
    const DesignCanvasDeviceChrome phone = *DesignCanvasDeviceFrameHelper::chromeFor(PreviewTargetPlatform::ios);
    const DesignCanvasDeviceChrome tablet = *DesignCanvasDeviceFrameHelper::chromeFor(PreviewTargetPlatform::windows);
    EXPECT_STREQ(phone.label, "Mobile simulator");
    EXPECT_STREQ(DesignCanvasDeviceFrameHelper::chromeFor(PreviewTargetPlatform::android)->key, "device-frame-phone");
    EXPECT_STREQ(tablet.label, "Tablet simulator");
    EXPECT_STREQ(DesignCanvasDeviceFrameHelper::chromeFor(PreviewTargetPlatform::macos)->key, "device-frame-tablet");
    for (PreviewTargetPlatform bare : {PreviewTargetPlatform::ide, PreviewTargetPlatform::chrome, PreviewTargetPlatform::safari,
                                       PreviewTargetPlatform::edge})
        EXPECT_FALSE(DesignCanvasDeviceFrameHelper::chromeFor(bare));

    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        // Held by reference, so phone and tablet must stay alive as long as the cases.
        const DesignCanvasDeviceChrome &chrome;
        QSizeF available;
        double scale;
        QSizeF frame;
    };
    // The scale is the smaller of the width and height ratios, kept between 0.22 and 1. For the
    // phone in 800x600 that is 600 / 707.11 = 0.8485, giving a width of 305.47. In 100x100 the
    // ratio would be 0.1414, so 0.22 applies and the frame is larger than the space. Infinite,
    // negative or NaN sizes give the natural size.
    const QList<Case> cases = {
        {"phone natural", phone, QSizeF(inf, inf), 1, QSizeF(360, 707.11)},
        {"tablet natural", tablet, QSizeF(-1, std::nan("")), 1, QSizeF(620, 834)},
        {"phone in 800x600", phone, QSizeF(800, 600), 0.8485, QSizeF(305.47, 600)},
        {"tablet in 800x600", tablet, QSizeF(800, 600), 0.7194, QSizeF(446.04, 600)},
        {"phone never enlarged", phone, QSizeF(1200, 900), 1, QSizeF(360, 707.11)},
        {"phone never below 0.22", phone, QSizeF(100, 100), 0.22, QSizeF(79.2, 155.56)},
    };
    for (const Case &c : cases) {
        const QSizeF frame = DesignCanvasDeviceFrameHelper::fit(c.chrome, c.available);
        // Works the scale back out from the fitted frame, not from the space available. The
        // tolerances are half a unit of the last digit written in the table.
        EXPECT_NEAR(DesignCanvasDeviceFrameHelper::scale(c.chrome, frame), c.scale, 0.00005) << c.name;
        EXPECT_NEAR(frame.width(), c.frame.width(), 0.005) << c.name;
        EXPECT_NEAR(frame.height(), c.frame.height(), 0.005) << c.name;
    }
}

TEST(DesignCanvasIdleCopyTest, WaitLinesAndFailure)
{
    using std::chrono::milliseconds;
    // The time left is three minutes less the elapsed time, rounded up: 61 s leaves 119 s, shown
    // as 2 minutes, and 121 s leaves 59 s, shown as 1. Elapsed time is cut down to whole seconds,
    // so 179.5 s reads 2:59. The wording changes at exactly 3 and 6 minutes. Negative times count
    // as zero, and minutes run past 59 without an hours part.
    const QList<QPair<milliseconds, QString>> lines = {
        {milliseconds(0), QStringLiteral("About 3 minutes left · elapsed 0:00")},
        {milliseconds(-5000), QStringLiteral("About 3 minutes left · elapsed 0:00")},
        {milliseconds(61000), QStringLiteral("About 2 minutes left · elapsed 1:01")},
        {milliseconds(121000), QStringLiteral("About 1 minute left · elapsed 2:01")},
        {milliseconds(179500), QStringLiteral("About 1 minute left · elapsed 2:59")},
        {milliseconds(180000), QStringLiteral("Almost there — usually done by 6 minutes · elapsed 3:00")},
        {milliseconds(360000), QStringLiteral("Taking longer than usual — still compiling · elapsed 6:00")},
        {milliseconds(3600000 + 5000), QStringLiteral("Taking longer than usual — still compiling · elapsed 60:05")},
    };
    for (const auto &[elapsed, line] : lines)
        EXPECT_EQ(DesignCanvasIdleCopyHelper::estimateLine(elapsed), line) << elapsed.count();
    // Blank output falls back to a general message; other text is shown with the space around it
    // trimmed.
    EXPECT_EQ(DesignCanvasIdleCopyHelper::failedMessage(QStringLiteral("  ")), QStringLiteral("Preview failed. Press Play to retry."));
    EXPECT_EQ(DesignCanvasIdleCopyHelper::failedMessage(QStringLiteral(" lib/a.dart:3:1: Error \n")),
              QStringLiteral("lib/a.dart:3:1: Error"));
}
