#include "platform/input/AccessibilityTrust.h"
#include "platform/input/EvdevKeyEventMonitor.h"
#include "platform/input/InputBackend.h"
#include "platform/input/X11KeyEventMonitor.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Sets or clears an environment variable for the length of one scope.
class ScopedEnv final {
public:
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
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Q_DISABLE_COPY_MOVE(ScopedEnv)

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Another process's monitor, as a test would swap in.
class UntrustedMonitor final : public KeyEventMonitor {
public:
    std::optional<Token> install(Handler) override { return std::nullopt; }
    void remove(Token) override { }
    bool canSeeKeyDowns() const override { return false; }
};

} // namespace

class TestInputBackend final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selects_data()
    {
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<InputBackend>("expected");
        QTest::addColumn<bool>("warns");
        const InputBackend underWayland
            = EvdevKeyEventMonitor::hasReadableKeyboard() ? InputBackend::Evdev : InputBackend::X11;
        const QByteArray unset;
        QTest::newRow("X display with RECORD")
            << unset << true << false << InputBackend::X11 << false;
        QTest::newRow("no X display") << unset << false << false << InputBackend::Evdev << false;
        QTest::newRow("no X display, Wayland")
            << unset << false << true << InputBackend::Evdev << false;
        QTest::newRow("Wayland with XWayland") << unset << true << true << underWayland << false;
        QTest::newRow("forced x11 without a display")
            << QByteArray("x11") << false << false << InputBackend::X11 << false;
        QTest::newRow("forced evdev with a display")
            << QByteArray("evdev") << true << false << InputBackend::Evdev << false;
        QTest::newRow("forced, any case")
            << QByteArray(" EVDEV ") << true << false << InputBackend::Evdev << false;
        QTest::newRow("empty: by the session")
            << QByteArray("") << true << false << InputBackend::X11 << false;
        QTest::newRow("unknown: by the session")
            << QByteArray("wayland") << true << false << InputBackend::X11 << true;
        QTest::newRow("unknown, no display")
            << QByteArray("xorg") << false << false << InputBackend::Evdev << true;
    }

    void selects()
    {
        QFETCH(QByteArray, forced);
        QFETCH(bool, display);
        QFETCH(bool, wayland);
        QFETCH(InputBackend, expected);
        QFETCH(bool, warns);
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under Xvfb");
        const ScopedEnv input("TALLYRA_INPUT", forced);
        const ScopedEnv x("DISPLAY", display ? qgetenv("DISPLAY") : QByteArray());
        const ScopedEnv w("WAYLAND_DISPLAY", wayland ? QByteArray("wayland-0") : QByteArray());
        if (warns)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(u"TALLYRA_INPUT=.* is neither x11 nor evdev"_s));
        QCOMPARE(selectInputBackend(), expected);
    }

    void globalIsTheSelectedBackend()
    {
        KeyEventMonitor& selected = KeyEventMonitor::global();
        QVERIFY(dynamic_cast<X11KeyEventMonitor*>(&selected) != nullptr);
        QVERIFY(AccessibilityTrust::isTrusted());

        UntrustedMonitor swapped;
        KeyEventMonitor::setGlobal(&swapped);
        QCOMPARE(&KeyEventMonitor::global(), &swapped);
        QVERIFY(!AccessibilityTrust::isTrusted());

        KeyEventMonitor::setGlobal(nullptr);
        QCOMPARE(&KeyEventMonitor::global(), &selected);
        QVERIFY(AccessibilityTrust::isTrusted());
    }

    void noDisplayNoTrust()
    {
        KeyEventMonitor& selected = KeyEventMonitor::global(); // chosen while the display was there
        const ScopedEnv x("DISPLAY", ":999999");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot open the X display"_s));
        QVERIFY(!selected.install([] {}).has_value());
        QVERIFY(!AccessibilityTrust::isTrusted());
    }
};

QTEST_GUILESS_MAIN(TestInputBackend)
#include "test_input_backend.moc"
