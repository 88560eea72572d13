// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ModifierKeys.h"

#include <QtTest>

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

// Checks the two functions that tell modifier keys from all others, one for X11 keysyms and one
// for the kernel's input event codes. Qt Test runs each test once per row of the table built by
// the method with the same name plus _data. A row holds a key and the expected answer, so a newly
// supported key needs a row here and no new test code. The rows share no state.
class TestModifierKeys final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysyms_data()
    {
        QTest::addColumn<quint64>("keysym");
        QTest::addColumn<bool>("modifier");
        // The cast gives the cell the exact type of its column. Qt Test stops on a mismatch, and
        // unsigned long is a different type from quint64 even where both have 64 bits.
        const auto row = [](const char* name, unsigned long keysym, bool modifier) {
            QTest::newRow(name) << quint64(keysym) << modifier;
        };
        row("Shift_L", XK_Shift_L, true);
        row("Shift_R", XK_Shift_R, true);
        row("Control_L", XK_Control_L, true);
        row("Control_R", XK_Control_R, true);
        row("Caps_Lock", XK_Caps_Lock, true);
        row("Shift_Lock", XK_Shift_Lock, true);
        row("Meta_L", XK_Meta_L, true);
        row("Meta_R", XK_Meta_R, true);
        row("Alt_L", XK_Alt_L, true);
        row("Alt_R", XK_Alt_R, true);
        row("Super_L", XK_Super_L, true);
        row("Super_R", XK_Super_R, true);
        row("Hyper_L", XK_Hyper_L, true);
        row("Hyper_R", XK_Hyper_R, true);
        row("ISO_Level3_Shift (AltGr)", XK_ISO_Level3_Shift, true);
        row("ISO_Level3_Latch", XK_ISO_Level3_Latch, true);
        row("ISO_Level5_Shift", XK_ISO_Level5_Shift, true);
        row("ISO_Level5_Lock", XK_ISO_Level5_Lock, true);
        row("ISO_Next_Group", XK_ISO_Next_Group, true);
        row("Mode_switch", XK_Mode_switch, true);
        row("Num_Lock", XK_Num_Lock, true);
        row("a", XK_a, false);
        row("A", XK_A, false);
        row("1", XK_1, false);
        row("space", XK_space, false);
        row("Return", XK_Return, false);
        row("BackSpace", XK_BackSpace, false);
        row("Tab", XK_Tab, false);
        row("Escape", XK_Escape, false);
        row("F1", XK_F1, false);
        row("Left", XK_Left, false);
        row("Delete", XK_Delete, false);
        row("Menu", XK_Menu, false);
        // Not a modifier, although Caps_Lock, Shift_Lock and Num_Lock above are: the name alone
        // does not decide.
        row("Scroll_Lock", XK_Scroll_Lock, false);
        row("KP_Enter", XK_KP_Enter, false);
        // Its keysym lies in the same 0xFE block as ISO_Level3_Shift, so a check on the block as a
        // whole would wrongly take it, and dead_acute too, for a modifier.
        row("ISO_Left_Tab (Shift+Tab)", XK_ISO_Left_Tab, false);
        row("dead_acute", XK_dead_acute, false);
        row("Multi_key (Compose)", XK_Multi_key, false);
        row("eacute", XK_eacute, false);
        // Zero is what X11 gives for a key without a keysym; it has to come out as no modifier.
        row("NoSymbol", 0, false);
    }

    void keysyms()
    {
        QFETCH(quint64, keysym);
        QFETCH(bool, modifier);
        // Back to unsigned long, the type Xlib uses for keysyms.
        QCOMPARE(ModifierKeys::isModifierKeysym(static_cast<unsigned long>(keysym)), modifier);
    }

    void keyCodes_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("modifier");
        const auto row = [](const char* name, uint code, bool modifier) {
            QTest::newRow(name) << code << modifier;
        };
        row("KEY_LEFTSHIFT", KEY_LEFTSHIFT, true);
        row("KEY_RIGHTSHIFT", KEY_RIGHTSHIFT, true);
        row("KEY_LEFTCTRL", KEY_LEFTCTRL, true);
        row("KEY_RIGHTCTRL", KEY_RIGHTCTRL, true);
        row("KEY_LEFTALT", KEY_LEFTALT, true);
        // Event codes name physical keys before a layout is applied, so AltGr is plain right Alt
        // here, while the keysym table needs ISO_Level3_Shift for it.
        row("KEY_RIGHTALT (AltGr)", KEY_RIGHTALT, true);
        row("KEY_LEFTMETA", KEY_LEFTMETA, true);
        row("KEY_RIGHTMETA", KEY_RIGHTMETA, true);
        row("KEY_CAPSLOCK", KEY_CAPSLOCK, true);
        row("KEY_NUMLOCK", KEY_NUMLOCK, true);
        row("KEY_FN", KEY_FN, true);
        row("KEY_A", KEY_A, false);
        row("KEY_C", KEY_C, false);
        row("KEY_1", KEY_1, false);
        row("KEY_SPACE", KEY_SPACE, false);
        row("KEY_ENTER", KEY_ENTER, false);
        row("KEY_TAB", KEY_TAB, false);
        row("KEY_ESC", KEY_ESC, false);
        row("KEY_F1", KEY_F1, false);
        // The kernel calls the Menu key KEY_COMPOSE; it is no modifier, in line with XK_Menu in
        // the keysym table.
        row("KEY_COMPOSE (Menu)", KEY_COMPOSE, false);
        row("KEY_SCROLLLOCK", KEY_SCROLLLOCK, false);
        row("KEY_KPENTER", KEY_KPENTER, false);
    }

    void keyCodes()
    {
        QFETCH(uint, code);
        QFETCH(bool, modifier);
        QCOMPARE(ModifierKeys::isModifierKeyCode(code), modifier);
    }
};

// No application object is created, since the tests need neither an event loop nor a display.
QTEST_APPLESS_MAIN(TestModifierKeys)
#include "test_modifier_keys.moc"
