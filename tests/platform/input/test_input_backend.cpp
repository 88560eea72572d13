// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/AccessibilityTrust.h"
#include "platform/linux/EvdevKeyEventMonitor.h"
#include "platform/linux/InputBackend.h"
#include "platform/linux/X11KeyEventMonitor.h"
#include "support/ReplacedDefault.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Sets or clears an environment variable for the length of one scope.
class ScopedEnv final {
public:
    // The old state is taken in the initialiser list, before the body changes the variable. A null
    // value removes the variable, while an empty but non-null one sets it to the empty string.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // m_old alone is not enough, as it is empty both for an unset variable and for one set to
        // nothing. m_had decides which of the two is restored.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Q_DISABLE_COPY_MOVE(ScopedEnv)

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Another process's monitor, as a test would swap in.
class UntrustedMonitor final : public KeyEventMonitor {
public:
    bool canSeeKeyDowns() const override { return false; }

private:
    // Refuses to start, so no key-downs could be delivered through this monitor either.
    bool startDelivering() override { return false; }
    void stopDelivering() override { }
};

} // namespace

class TestInputBackend final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Under Wayland, X RECORD through XWayland sees only the keys typed into X
    // programs: never chosen there, and no readable keyboard means no trust.
    void choiceAndTrustBySession_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("evdevReadable");
        QTest::addColumn<bool>("xRecord");
        QTest::addColumn<bool>("keyService");
        QTest::addColumn<InputBackend>("expected");
        QTest::addColumn<bool>("trusted");
        const auto X11 = InputBackend::X11;
        const auto Evdev = InputBackend::Evdev;
        const auto Service = InputBackend::Service;
        // Outside Wayland, X RECORD wins over readable keyboards, and two rows further down over a
        // granting service as well. Evdev gets its turn only when X is missing.
        QTest::newRow("X11, keyboards readable, X")
            << false << true << true << false << X11 << true;
        QTest::newRow("X11, keyboards readable, no X")
            << false << true << false << false << Evdev << true;
        QTest::newRow("X11, no keyboard, X") << false << false << true << false << X11 << true;
        QTest::newRow("X11, service grants, X") << false << false << true << true << X11 << true;
        // Service is also the last resort when nothing works. That is why the choice and the trust
        // are separate columns: here Service is selected and still not trusted.
        QTest::newRow("X11, no keyboard, no X")
            << false << false << false << false << Service << false;
        // With no X to use, a service that grants comes before keyboards that could be read
        // directly.
        QTest::newRow("console, service grants")
            << false << true << false << true << Service << true;
        QTest::newRow("Wayland, keyboards readable, XWayland")
            << true << true << true << false << Evdev << true;
        QTest::newRow("Wayland, keyboards readable, no X")
            << true << true << false << false << Evdev << true;
        // On Wayland the service comes first even though both keyboards and X RECORD are there.
        // The same three under X11 would give X11.
        QTest::newRow("Wayland, service grants, keyboards readable")
            << true << true << true << true << Service << true;
        QTest::newRow("Wayland, service grants, no keyboard")
            << true << false << false << true << Service << true;
        QTest::newRow("Wayland, no keyboard, XWayland")
            << true << false << true << false << Service << false;
        QTest::newRow("Wayland, no keyboard, no X")
            << true << false << false << false << Service << false;
    }

    void choiceAndTrustBySession()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, evdevReadable);
        QFETCH(bool, xRecord);
        QFETCH(bool, keyService);
        QFETCH(InputBackend, expected);
        QFETCH(bool, trusted);
        // The members are filled by position, so the order here must follow that of InputSession.
        // All four are bool, and a swapped pair would compile without complaint.
        const InputSession session { wayland, evdevReadable, xRecord, keyService };
        QCOMPARE(selectInputBackend(session), expected);
        QCOMPARE(AccessibilityTrust::isTrusted(session), trusted);
    }

    void selects_data()
    {
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<InputBackend>("expected");
        QTest::addColumn<bool>("warns");
        // A default-constructed QByteArray is null, which makes ScopedEnv remove the variable.
        // QByteArray("") would set it to an empty string.
        const QByteArray unset;
        const QByteArray wayland("wayland-0");
        QTest::newRow("X display with RECORD")
            << unset << true << unset << unset << InputBackend::X11 << false;
        QTest::newRow("X display, x11 session")
            << unset << true << unset << QByteArray("x11") << InputBackend::X11 << false;
        // The rows where X is out expect Service and not Evdev. By the table above that takes a
        // machine on which no keyboard is readable.
        QTest::newRow("no X display")
            << unset << false << unset << unset << InputBackend::Service << false;
        QTest::newRow("no X display, Wayland")
            << unset << false << wayland << unset << InputBackend::Service << false;
        QTest::newRow("Wayland with XWayland")
            << unset << true << wayland << unset << InputBackend::Service << false;
        // WAYLAND_DISPLAY is not set here, so the session type alone has to reveal Wayland. The
        // capital W shows that case does not matter.
        QTest::newRow("Wayland session type with XWayland")
            << unset << true << unset << QByteArray("Wayland") << InputBackend::Service << false;
        // A forced backend is taken as it is, with no check that it could work.
        QTest::newRow("forced x11 without a display")
            << QByteArray("x11") << false << unset << unset << InputBackend::X11 << false;
        QTest::newRow("forced x11 under Wayland")
            << QByteArray("x11") << true << wayland << unset << InputBackend::X11 << false;
        QTest::newRow("forced evdev with a display")
            << QByteArray("evdev") << true << unset << unset << InputBackend::Evdev << false;
        QTest::newRow("forced service with a display")
            << QByteArray("service") << true << unset << unset << InputBackend::Service << false;
        // Spaces around the value are ignored as well as its case.
        QTest::newRow("forced, any case")
            << QByteArray(" EVDEV ") << true << unset << unset << InputBackend::Evdev << false;
        // Set but empty counts as not forced, and so brings no warning.
        QTest::newRow("empty: by the session")
            << QByteArray("") << true << unset << unset << InputBackend::X11 << false;
        // "wayland" names a session and not a backend. The value is warned about and then the
        // session decides, which gives X11 with a display and Service without one in the next row.
        QTest::newRow("unknown: by the session")
            << QByteArray("wayland") << true << unset << unset << InputBackend::X11 << true;
        QTest::newRow("unknown, no display")
            << QByteArray("xorg") << false << unset << unset << InputBackend::Service << true;
    }

    void selects()
    {
        QFETCH(QByteArray, forced);
        QFETCH(bool, display);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(InputBackend, expected);
        QFETCH(bool, warns);
        // Rows with a display reuse the real DISPLAY, so without one they would fail for the wrong
        // reason.
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under Xvfb");
        const ScopedEnv input("TALLYRA_INPUT", forced);
        // The current value is read before the guard is built, so a row with a display sets
        // DISPLAY to what it already was. Without one, the null value removes it.
        const ScopedEnv x("DISPLAY", display ? qgetenv("DISPLAY") : QByteArray());
        const ScopedEnv w("WAYLAND_DISPLAY", waylandDisplay);
        const ScopedEnv type("XDG_SESSION_TYPE", sessionType);
        // Registered before the call that logs. In a row that warns, a missing warning fails the
        // test.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(u"TALLYRA_INPUT=.* is none of x11, evdev and service"_s));
        QCOMPARE(selectInputBackend(), expected);
    }

    // No keyboard is readable here: a Wayland session is not trusted even
    // with XWayland running.
    void waylandWithoutKeyboardsIsNotTrusted()
    {
        // Checked first because the rest depends on it: with a readable keyboard the session would
        // be trusted by the table above.
        QVERIFY(!EvdevKeyEventMonitor::hasReadableKeyboard());
        // DISPLAY is left alone, so X RECORD stays available. That makes it a Wayland session with
        // XWayland, where X alone must not bring trust.
        const ScopedEnv w("WAYLAND_DISPLAY", "wayland-0");
        const InputSession session = InputSession::current();
        QVERIFY(session.wayland);
        QVERIFY(session.xRecord);
        QVERIFY(!AccessibilityTrust::isTrusted(session));
        QVERIFY(!EvdevKeyEventMonitor().canSeeKeyDowns());
    }

    void globalIsTheSelectedBackend()
    {
        KeyEventMonitor& selected = KeyEventMonitor::current();
        // The type of the object shows which backend was built for this run, which has a display
        // and no Wayland.
        QVERIFY(dynamic_cast<X11KeyEventMonitor*>(&selected) != nullptr);
        QVERIFY(AccessibilityTrust::isTrusted());

        // Declared outside the inner block so that it outlives swap. The default is put back
        // before this monitor is destroyed.
        UntrustedMonitor swapped;
        {
            const ReplacedDefault<KeyEventMonitor> swap(KeyEventMonitor::processDefault(), swapped);
            QCOMPARE(&KeyEventMonitor::current(), &swapped);
            QVERIFY(!AccessibilityTrust::isTrusted());
        }
        // The same object has to be back, not a newly made one, and trust returns with it.
        QCOMPARE(&KeyEventMonitor::current(), &selected);
        QVERIFY(AccessibilityTrust::isTrusted());
    }

    void noDisplayNoTrust()
    {
        KeyEventMonitor& selected
            = KeyEventMonitor::current(); // chosen while the display was there
        // No X server is expected at this number, so opening the display fails. DISPLAY is changed
        // only after current() was called, so the backend under test is still the one chosen with
        // a working display.
        const ScopedEnv x("DISPLAY", ":999999");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot open the X display"_s));
        // Installing has to fail without a token when the display cannot be opened, and trust is
        // asked again afterwards instead of being remembered from the tests before.
        QVERIFY(!selected.install([] {}).has_value());
        QVERIFY(!AccessibilityTrust::isTrusted());
    }
};

QTEST_GUILESS_MAIN(TestInputBackend)
#include "test_input_backend.moc"
