// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/EvdevCapabilities.h"
#include "platform/linux/EvdevKeyDecoder.h"
#include "platform/linux/EvdevKeyEventMonitor.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Events = std::vector<input_event>;

// Brace initialisation zeroes the timestamp too, so events built here hold no indeterminate bytes
// when they are written to the pipe.
input_event ev(unsigned short type, unsigned short code, int value)
{
    input_event event {};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

input_event key(unsigned short code, int value)
{
    return ev(EV_KEY, code, value);
}

// Ends a group of events. PipeKeyboard also takes it as the end of the changes that follow a drop.
const input_event report = ev(EV_SYN, SYN_REPORT, 0);
const input_event dropped = ev(EV_SYN, SYN_DROPPED, 0);

// A keyboard's device node stand-in: input_event structs through a
// non-blocking pipe, handed out the way libevdev_next_event() does. An empty
// pipe is EAGAIN, a closed writer is an unplugged device (ENODEV). After
// SYN_DROPPED, the events up to the next SYN_REPORT stand for the state
// changes libevdev's resync reports.
class PipeKeyboard final {
public:
    // O_NONBLOCK makes a read from the empty pipe fail with EAGAIN at once. With a blocking pipe,
    // drain() would hang after the last event, since the write end is still open in the same
    // process.
    PipeKeyboard()
    {
        int fds[2];
        QVERIFY(::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0);
        m_read = fds[0];
        m_write = fds[1];
    }
    // The write end may be closed already by a test. unplug() checks for that, so no descriptor is
    // closed twice.
    ~PipeKeyboard()
    {
        ::close(m_read);
        unplug();
    }
    Q_DISABLE_COPY_MOVE(PipeKeyboard)

    // Whether the whole of events went in.
    [[nodiscard]] bool write(const Events& events)
    {
        // A short write or an error (-1) both differ from size and give false. With 24-byte
        // events, as on 64-bit Linux, three events must return 72.
        const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
        return ::write(m_write, events.data(), static_cast<size_t>(size)) == size;
    }
    // Closing the only write end does not discard what is in the pipe. Reads still return the
    // buffered events and give 0 only after them. Setting m_write to -1 makes a second call do
    // nothing.
    void unplug()
    {
        if (m_write >= 0)
            ::close(m_write);
        m_write = -1;
    }

    // With the sync flag, events come from m_resync. With other flags, they come from the pipe.
    // The result is a libevdev read status or a negative errno, and on an error event holds
    // nothing to use.
    int next(unsigned int flags, input_event& event)
    {
        // Once the queued changes are used up, -EAGAIN tells the caller that the resync is over
        // and that it can go back to normal reads.
        if (flags == LIBEVDEV_READ_FLAG_SYNC) {
            if (m_resync.empty())
                return -EAGAIN;
            event = m_resync.front();
            m_resync.pop_front();
            return LIBEVDEV_READ_STATUS_SYNC;
        }
        m_resync.clear(); // a resync not read is skipped, as libevdev does
        const int rc = readOne(event);
        if (rc != 0)
            return rc;
        // Given dropped, B down, report, B up, report, this queues B down and the first report. B
        // up stays in the pipe for a later normal read. The caller gets SYN_DROPPED itself in
        // event, with the sync status as its cue to fetch the queue.
        if (event.type == EV_SYN && event.code == SYN_DROPPED) {
            input_event change {};
            while (readOne(change) == 0 && !(change.type == EV_SYN && change.code == SYN_REPORT))
                m_resync.push_back(change);
            // The loop consumes the closing report without queuing it, so it is added here. The
            // queue thus ends in a report even when the pipe ran empty before one came.
            m_resync.push_back(report);
            return LIBEVDEV_READ_STATUS_SYNC;
        }
        return LIBEVDEV_READ_STATUS_SUCCESS;
    }

private:
    int readOne(input_event& event)
    {
        // Events are written as whole structs, so a read returns a full one, 0 at the end of a
        // closed pipe, or -1. Any other length would be a torn event and is reported as -EIO.
        const ssize_t n = ::read(m_read, &event, sizeof event);
        if (n == sizeof event)
            return 0;
        if (n == 0)
            return -ENODEV;
        return n < 0 ? -errno : -EIO;
    }

    int m_read = -1;
    int m_write = -1;
    // Changes waiting to be read with the sync flag. Filled when a drop is met and emptied by the
    // next normal read.
    std::deque<input_event> m_resync;
};

// Hands drain() a reader in place of a real device. keyDowns is added to and not reset, so a test
// can carry one count over several calls.
EvdevKeyDecoder::DrainResult drain(PipeKeyboard& keyboard, quint64& keyDowns)
{
    return EvdevKeyDecoder::drain(
        [&keyboard](unsigned int flags, input_event& event) { return keyboard.next(flags, event); },
        keyDowns);
}

EvdevCapabilities capabilities(std::initializer_list<int> types, std::initializer_list<int> keys)
{
    // Event types and key codes are set independently of each other, which makes it possible to
    // describe a device that has key bits but lacks EV_KEY.
    EvdevCapabilities caps;
    for (const int type : types)
        caps.eventTypes.set(static_cast<std::size_t>(type));
    for (const int code : keys)
        caps.keys.set(static_cast<std::size_t>(code));
    return caps;
}

// Letter key codes follow the keyboard rows, not the alphabet.
const std::vector<int> letters { KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V,
    KEY_W, KEY_X, KEY_Y, KEY_Z };

// Both ends are included. A first above last gives an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> codes;
    for (int code = first; code <= last; ++code)
        codes.push_back(code);
    return codes;
}

} // namespace

class TestEvdevKeyboard final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesKeyDowns_data()
    {
        QTest::addColumn<Events>("events");
        QTest::addColumn<quint64>("expected");
        const input_event scan = ev(EV_MSC, MSC_SCAN, 0x70004);
        // The value tells press (1), auto-repeat (2) and release (0) apart. The scan code events
        // around the key have a non-zero value too, yet only the one press counts.
        QTest::newRow("press and release")
            << Events { scan, key(KEY_A, 1), report, scan, key(KEY_A, 0), report } << quint64(1);
        // One press and two repeats make 3. The release adds nothing.
        QTest::newRow("auto-repeat counts") << Events { key(KEY_A, 1), report, key(KEY_A, 2),
            report, key(KEY_A, 2), report, key(KEY_A, 0), report }
                                            << quint64(3);
        // Ctrl goes down as well, but modifiers are left out, so only C counts.
        QTest::newRow("Ctrl+C once") << Events { key(KEY_LEFTCTRL, 1), report, key(KEY_C, 1),
            report, key(KEY_C, 0), report, key(KEY_LEFTCTRL, 0), report }
                                     << quint64(1);
        QTest::newRow("held Shift repeats, alone") << Events { key(KEY_LEFTSHIFT, 1),
            key(KEY_LEFTSHIFT, 2), key(KEY_LEFTSHIFT, 2), key(KEY_LEFTSHIFT, 0), report }
                                                   << quint64(0);
        QTest::newRow("every modifier alone") << Events { key(KEY_RIGHTSHIFT, 1),
            key(KEY_RIGHTCTRL, 1), key(KEY_LEFTALT, 1), key(KEY_RIGHTALT, 1), key(KEY_LEFTMETA, 1),
            key(KEY_RIGHTMETA, 1), key(KEY_CAPSLOCK, 1), key(KEY_NUMLOCK, 1), report }
                                              << quint64(0);
        // There is no SYN_REPORT in this row: a key-down counts when it is read, without waiting
        // for its group to end.
        QTest::newRow("Shift+A") << Events { key(KEY_LEFTSHIFT, 1), key(KEY_A, 1), key(KEY_A, 0),
            key(KEY_LEFTSHIFT, 0) }
                                 << quint64(1);
        // KEY_OK lies above the mouse and gamepad button codes, so a decoder that stopped at the
        // first button code would miss it.
        QTest::newRow("keys outside the main block")
            << Events { key(KEY_OK, 1), key(KEY_F24, 1), key(KEY_KPENTER, 1) } << quint64(3);
        // These buttons come from separate code ranges, and BTN_DPAD_UP and BTN_TRIGGER_HAPPY1 lie
        // above KEY_OK. Keys and buttons therefore cannot be parted by a single limit.
        QTest::newRow("mouse and pad buttons are no keys") << Events { key(BTN_LEFT, 1),
            key(BTN_LEFT, 0), key(BTN_DPAD_UP, 1), key(BTN_TRIGGER_HAPPY1, 1) }
                                                           << quint64(0);
        // LED_CAPSL has the same number as KEY_ESC and its value is 1, so without a look at the
        // event type it would pass for a press of Escape.
        QTest::newRow("LEDs, relative motion, repeat settings") << Events {
            ev(EV_LED, LED_CAPSL, 1), ev(EV_REL, REL_X, 1), ev(EV_REP, REP_DELAY, 1), report
        } << quint64(0);
        // A counts from the normal read and B from the resync, which makes 2. The release of B is
        // read normally afterwards and adds nothing.
        QTest::newRow("a press lost in a drop comes back from the resync") << Events {
            key(KEY_A, 1), report, dropped, key(KEY_B, 1), report, key(KEY_B, 0), report
        } << quint64(2);
        // A before the drop and C after it make 2. C also shows that normal reading goes on once
        // the resync is done.
        QTest::newRow("a release in a drop counts nothing") << Events { key(KEY_A, 1), report,
            dropped, key(KEY_A, 0), report, key(KEY_C, 1), report }
                                                            << quint64(2);
    }

    void decodesKeyDowns()
    {
        QFETCH(Events, events);
        QFETCH(quint64, expected);
        PipeKeyboard keyboard;
        QVERIFY(keyboard.write(events));
        quint64 keyDowns = 0;
        // The write end is still open, so the pipe runs dry with EAGAIN. That has to end in
        // Drained and not in DeviceGone.
        QCOMPARE(drain(keyboard, keyDowns), EvdevKeyDecoder::DrainResult::Drained);
        QCOMPARE(keyDowns, expected);
    }

    // One counter runs through three drains: 0 from the empty pipe, then 2 for H and I, then 3
    // with the repeat of I. The last step shows that a repeat counts even when its press was read
    // in an earlier drain.
    void drainsOnlyWhatIsThere()
    {
        PipeKeyboard keyboard;
        quint64 keyDowns = 0;
        QCOMPARE(drain(keyboard, keyDowns), EvdevKeyDecoder::DrainResult::Drained);
        QCOMPARE(keyDowns, quint64(0));

        QVERIFY(keyboard.write(
            { key(KEY_H, 1), report, key(KEY_H, 0), report, key(KEY_I, 1), report }));
        QCOMPARE(drain(keyboard, keyDowns), EvdevKeyDecoder::DrainResult::Drained);
        QCOMPARE(keyDowns, quint64(2));
        QVERIFY(keyboard.write({ key(KEY_I, 2), report }));
        QCOMPARE(drain(keyboard, keyDowns), EvdevKeyDecoder::DrainResult::Drained);
        QCOMPARE(keyDowns, quint64(3));
    }

    void unpluggedKeyboardIsGone()
    {
        PipeKeyboard keyboard;
        QVERIFY(keyboard.write({ key(KEY_Q, 1), report }));
        keyboard.unplug();
        quint64 keyDowns = 0;
        // What it typed before it went counts.
        QCOMPARE(drain(keyboard, keyDowns), EvdevKeyDecoder::DrainResult::DeviceGone);
        QCOMPARE(keyDowns, quint64(1));
    }

    void interruptedReadsGoOn()
    {
        // A script of exactly four results, one for each call. An interrupted read must be tried
        // again, and -EAGAIN must end the drain, because there is no fifth result to hand out.
        std::deque<int> results { -EINTR, LIBEVDEV_READ_STATUS_SUCCESS, -EINTR, -EAGAIN };
        quint64 keyDowns = 0;
        const auto result = EvdevKeyDecoder::drain(
            [&results](unsigned int, input_event& event) {
                // The event is filled in even for the calls that fail. Only one of the four
                // succeeds, so a count above 1 would mean that events of failed reads were used.
                event = key(KEY_A, 1);
                const int rc = results.front();
                results.pop_front();
                return rc;
            },
            keyDowns);
        QCOMPARE(result, EvdevKeyDecoder::DrainResult::Drained);
        QCOMPARE(keyDowns, quint64(1));
    }

    void selectsKeyboards_data()
    {
        QTest::addColumn<EvdevCapabilities>("caps");
        QTest::addColumn<bool>("keyboard");
        // The codes from Escape to the keypad's decimal point are contiguous and include all the
        // letters.
        std::vector<int> fullKeyboard = range(KEY_ESC, KEY_KPDOT);
        // codes is taken by value, so adding to it leaves fullKeyboard and letters unchanged for
        // the other rows.
        const auto with = [](std::vector<int> codes, std::initializer_list<int> more) {
            codes.insert(codes.end(), more);
            return codes;
        };
        const auto caps = [](std::initializer_list<int> types, const std::vector<int>& keys) {
            EvdevCapabilities result = capabilities(types, {});
            for (const int code : keys)
                result.keys.set(static_cast<std::size_t>(code));
            return result;
        };
        QTest::newRow("keyboard") << caps({ EV_SYN, EV_KEY, EV_MSC, EV_LED, EV_REP }, fullKeyboard)
                                  << true;
        // Pointer buttons and relative motion do not disqualify a device that also has the keys of
        // a keyboard.
        QTest::newRow("keyboard with touchpad")
            << caps({ EV_SYN, EV_KEY, EV_REL }, with(fullKeyboard, { BTN_LEFT, BTN_RIGHT }))
            << true;
        // The letters with Enter and Shift are enough. Digits and function keys are not asked for.
        QTest::newRow("security key typing codes")
            << caps({ EV_SYN, EV_KEY }, with(letters, { KEY_ENTER, KEY_LEFTSHIFT })) << true;
        QTest::newRow("key bits without EV_KEY") << caps({ EV_SYN, EV_MSC }, fullKeyboard) << false;
        QTest::newRow("power button") << caps({ EV_SYN, EV_KEY }, { KEY_POWER }) << false;
        QTest::newRow("mouse") << caps(
            { EV_SYN, EV_KEY, EV_REL }, { BTN_LEFT, BTN_RIGHT, BTN_MIDDLE })
                               << false;
        QTest::newRow("media keys")
            << caps({ EV_SYN, EV_KEY }, { KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE }) << false;
        // This range has digits and operators but no letter, so digits alone do not make a
        // keyboard.
        QTest::newRow("numeric keypad")
            << caps({ EV_SYN, EV_KEY }, range(KEY_KP7, KEY_KPDOT)) << false;
        // Starting at begin() + 1 drops KEY_A and keeps the other 25 letters. One missing letter
        // is enough to be refused.
        QTest::newRow("every letter but A")
            << caps({ EV_SYN, EV_KEY }, { letters.begin() + 1, letters.end() }) << false;
        QTest::newRow("lid switch") << caps({ EV_SYN, EV_SW }, {}) << false;
    }

    void selectsKeyboards()
    {
        QFETCH(EvdevCapabilities, caps);
        QFETCH(bool, keyboard);
        QCOMPARE(caps.isKeyboard(), keyboard);
    }

    void nodesThatAreNoKeyboardsAreSkipped()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both entries are named like evdev nodes, and this one even holds a well-formed key
        // press. Neither a plausible name nor plausible content may make a keyboard of something
        // that is no input device.
        QFile file(dir.filePath(QStringLiteral("event0")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const input_event press = key(KEY_A, 1);
        file.write(reinterpret_cast<const char*>(&press), sizeof press);
        file.close();
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("event1"))).constData(), 0600),
            0);

        QVERIFY(!EvdevKeyEventMonitor::hasReadableKeyboard(dir.path()));
        EvdevKeyEventMonitor monitor(dir.path());
        QVERIFY(!monitor.canSeeKeyDowns());
        // Has to come before install(), which logs the warning. Qt Test also fails the function if
        // the expected message never appears.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("No readable keyboard in ")));
        // Without udev for keyboards plugged in later there is nothing to install.
        if (const auto token = monitor.install([] {}))
            monitor.remove(*token);
        // Holds whether or not install() gave a token, so the test passes with and without udev.
        QVERIFY(!monitor.canSeeKeyDowns());
    }
};

QTEST_GUILESS_MAIN(TestEvdevKeyboard)
#include "test_evdev_keyboard.moc"
