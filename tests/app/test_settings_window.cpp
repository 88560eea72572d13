// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsScene.h"
#include "app/panel/MenuPlacement.h"
#include "cloud/AuthManager.h"
#include "platform/application/Application.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/RecordingApplication.h"
#include "support/ReplacedDefault.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"
#include "ui/AboutPanel.h"
#include "ui/ListScrollArea.h"
#include "ui/MenuContentView.h"
#include "ui/PaintThreads.h"
#include "ui/SettingsView.h"
#include "ui/WidgetApplication.h"
#include "ui/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the settings window, the About panel and a popup menu on a live X display and judges them
// by size, pixels, stacking order and placement. Cases with a settings window create a temporary
// store and a fake identity client, then open a SettingsScene whose factory makes a SettingsView.
// Cases that depend on focus, stacking or a reserved screen edge start a window manager first, and
// stacking is read from X through xprop rather than from Qt. The scene is declared after the
// things it relies on, so it is destroyed before them.
void storeDays(UserDefaults& store, int days)
{
    // Noon UTC falls on the same calendar date in time zones less than twelve hours away, so a
    // date taken in local time would not slip by a day.
    const QDateTime first(QDate(2024, 4, 28), QTime(12, 0), Qt::UTC);
    for (int day = 0; day < days; ++day) {
        // The number differs from day to day, which keeps rows distinguishable: day 0 gets 1000
        // and day 4 gets 1000 + 4 * 37 = 1148.
        const TypingRecord record(u"ID"_s, u"Studio"_s, first.addDays(day), 1000 + day * 37,
            QList<qint64>(TypingRecord::hoursPerDay, 0),
            DeviceInfo { u"Studio"_s, u"Studio"_s, u"12"_s });
        // The date key gives every day a key of its own, and the prefix names the same device as
        // the record.
        store.setData(u"typing_record_Studio_"_s + record.dateKey(), *record.toJson());
    }
}

// winId() creates the native window if there is none yet, so this also works before the widget is
// shown. The form matches what xprop prints, with no padding: 10485763 becomes 0xa00003.
// stackingOrder() results can therefore be searched for it as plain text.
QString xid(const QWidget* widget)
{
    return u"0x"_s + QString::number(widget->winId(), 16);
}

// The window (none: the whole screen) as the X server shows it, kept as a
// test artefact.
QImage screenshot(const QWidget* window, const QString& name)
{
    const QString path = TestEnvironment::artifactPath(name);
    QProcess import;
    import.start(u"import"_s, { u"-window"_s, window ? xid(window) : u"root"_s, path });
    // A program that cannot be started also ends up here, as waitForFinished() then returns false.
    // Callers that need the picture test for the null image.
    if (!import.waitForFinished() || import.exitCode() != 0)
        return {};
    // A file that cannot be read gives a null image too, and the conversion keeps it null. RGB32
    // drops the alpha channel, so colours can be compared directly.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

int reddishPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The condition adds 0 or 1. A pixel of (220, 50, 50) counts, while a light grey of
            // (210, 210, 210) passes on red but fails on green.
            count += c.red() > 200 && c.green() < 110 && c.blue() < 110;
        }
    }
    return count;
}

// The tests have no event to wait for when restacking is done, so they sleep this long before
// reading the order. The sign-out confirmation's timer uses it as its delay as well.
constexpr int alertSettleTime = 500; // ms for the window manager to stack a new window

// openbox on the test's display for the length of the test.
class WindowManager final {
public:
    WindowManager() = default;
    ~WindowManager()
    {
        // Waiting after the request to end lets the screen be free before the next case starts its
        // own window manager. If the process was not started, both calls return at once.
        m_process.terminate();
        m_process.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(WindowManager)

    // Whether it runs and has taken over the screen.
    bool start()
    {
        m_process.start(u"openbox"_s, {});
        // This proves just that the program was launched; the loop below finds out whether it
        // manages the screen.
        if (!m_process.waitForStarted())
            return false;
        // Up to 100 tries with a 50 ms pause give about five seconds, plus the time xprop itself
        // takes.
        for (int i = 0; i < 100; ++i) {
            QProcess xprop;
            xprop.start(u"xprop"_s, { u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s });
            xprop.waitForFinished();
            // Openbox sets this as it starts managing, a moment before it is ready.
            if (xprop.readAll().contains("window id")) {
                QTest::qWait(alertSettleTime);
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

private:
    QProcess m_process;
};

// Top-level windows from the bottom up, as the window manager stacks them.
QStringList stackingOrder()
{
    QProcess xprop;
    xprop.start(u"xprop"_s, { u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s });
    xprop.waitForFinished();
    const QString line = QString::fromUtf8(xprop.readAll());
    QStringList ids;
    // The line ends like "# 0x1400003, 0x1600007", so the part after the # splits into ids, the
    // topmost last. A higher index therefore means nearer the front. Without a # the list is
    // empty, and indexOf() gives -1 for any window.
    for (const QString& id : line.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << id.trimmed();
    return ids;
}

// Threads of this process that belong to a QThreadPool, by the name Qt gives them.
int pooledThreads()
{
    int count = 0;
    // Linux keeps one directory here per live thread of the process, with the thread's name in its
    // comm file.
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + u"/comm"_s));
        // The kernel cuts thread names to 15 characters, and "Thread (pooled)" is exactly that
        // long, so it arrives whole. A thread that ends between the listing and the open adds 0.
        count += name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Thread (pooled)");
    }
    return count;
}

} // namespace

// Qt Test runs the private slots in turn and feeds a slot from the one with the same name and
// _data. Fixtures are locals of the test slots, so they are torn down even when a failed check
// returns early.
class TestSettingsWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The day counts lie on both sides of the 100 above which the test expects the list to scroll:
    // 5 fits, 3650 does not. Each row has its own picture name so that none overwrites another.
    void showsTheSettingsInTheWindow_data()
    {
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("artefact");
        QTest::newRow("signed out")
            << std::optional<AuthUser>() << 5 << u"settings-signed-out.png"_s;
        QTest::newRow("signed in")
            << std::optional<AuthUser>(AuthUser { u"uid"_s, u"Ada"_s, u"ada@example.com"_s }) << 5
            << u"settings-signed-in.png"_s;
        QTest::newRow("ten years")
            << std::optional<AuthUser>() << 3650 << u"settings-ten-years.png"_s;
    }

    void showsTheSettingsInTheWindow()
    {
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(int, days);
        QFETCH(QString, artefact);
        TemporaryStore store;
        storeDays(store.store(), days);
        FakeIdentityClient identity(user);
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QWidget* window = scene.window();
        // Mapped at its final size: the records were read before. (The account
        // arrives from the identity client's listener, after.)
        const QSize mapped = window->size();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Opening again must bring back the same window, not build a second one; the pointer
        // comparison shows it.
        scene.open();
        QCOMPARE(scene.window(), window);
        QCOMPARE(window->windowTitle(), u"Settings"_s);
        auto* view = qobject_cast<SettingsView*>(scene.content());
        QVERIFY(view);
        // The account arrives through the event loop, so this polls instead of checking once.
        QTRY_COMPARE(view->signOutButton()->isVisible(), user.has_value());
        QTest::qWait(200); // the window keeps its size after the account shows
        // With an account the view shows other controls and may need another size, so the
        // comparison is made for signed-out rows alone.
        if (!user)
            QCOMPARE(window->size(), mapped);

        const int screenHeight = window->screen()->availableGeometry().height();
        // Ten years of records must not push the window past the screen; the list scrolls instead,
        // which the next check confirms.
        QVERIFY(window->frameGeometry().height() <= screenHeight);
        QCOMPARE(view->localDataScroller()->scrolls(), days > 100);
        const QImage shot = screenshot(window, artefact);
        QVERIFY2(!shot.isNull(), "import (package imagemagick) made no screenshot");
        // Equal sizes mean that the whole window was captured. This relies on a device pixel ratio
        // of 1, as the picture counts physical pixels and the widget logical ones.
        QCOMPARE(shot.size(), window->size());
        // The red "Sign Out" is drawn only while signed in.
        QCOMPARE(reddishPixels(shot) > 20, user.has_value());
    }

    // Painting the tall window fills on the thread pool's threads; they are
    // gone once it has closed, not half a minute later.
    void paintingThreadsEndAfterTheWindowCloses()
    {
        // Called before the window opens, so that it is in effect from the first paint.
        PaintThreads::endSoonAfterPainting();
        TemporaryStore store;
        storeDays(store.store(), 3650);
        FakeIdentityClient identity(std::nullopt);
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window()));
        // Painted through here: the pool's threads are there for a second after.
        scene.window()->repaint();
        // With one ideal thread the fill has no reason to leave the calling thread, so there may
        // be no pooled thread to see.
        if (QThread::idealThreadCount() > 1)
            QVERIFY(pooledThreads() > 0);
        scene.window()->close();
        // QTRY_COMPARE gives up after five seconds by default, well before the thirty seconds
        // after which a QThreadPool drops idle threads on its own.
        QTRY_COMPARE(pooledThreads(), 0);
    }

    // About, opened over the floating settings window, comes up above it.
    void aboutShowsAboveTheFloatingWindow()
    {
        WindowManager wm;
        QVERIFY2(wm.start(), "openbox did not start (package openbox)");
        WidgetApplication application;
        // Declared after the application, so it is destroyed first, while the object it was given
        // still exists.
        const ReplacedDefault<Application> restore(Application::processDefault(), application);
        TemporaryStore store;
        FakeIdentityClient identity;
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QWidget* window = scene.window();
        // Waits for activation, not just exposure: the later check recognises About by the active
        // window changing.
        QVERIFY(QTest::qWaitForWindowActive(window));
        MenuContentView::raiseSettingsWindow();
        QTest::qWait(alertSettleTime);
        application.orderFrontStandardAboutPanel();
        QWidget* about = nullptr;
        // The assignment is repeated on every poll. There can be no active window while focus
        // moves, hence the null test before the comparison.
        QTRY_VERIFY((about = QApplication::activeWindow()) && about != window);
        QTest::qWait(alertSettleTime);
        const QStringList order = stackingOrder();
        // Taken before the check, so a failure leaves a picture of the whole screen to look at.
        screenshot(nullptr, u"about-over-settings.png"_s);
        QVERIFY2(
            order.indexOf(xid(about)) > order.indexOf(xid(window)), qPrintable(order.join(u' ')));
        about->close();
    }

    // A click on a bottom panel opens the menu above the panel, not over it.
    void menuOpensAboveABottomPanel()
    {
        WindowManager wm;
        QVERIFY2(wm.start(), "openbox did not start (package openbox)");
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect full = screen->geometry();
        constexpr int panelHeight = 40;
        // A dock along the bottom edge that keeps its strip from other windows.
        QWidget panel;
        panel.setWindowFlag(Qt::FramelessWindowHint);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. On a screen 1080
        // high it is 1079, so the panel starts at 1040 and covers rows 1040 to 1079.
        panel.setGeometry(0, full.bottom() - panelHeight + 1, full.width(), panelHeight);
        const QString id = xid(&panel);
        // The type and the strut are set while the panel is still hidden, so the window manager
        // finds them when the window is mapped. xid() has already created the native window they
        // are attached to.
        QProcess::execute(u"xprop"_s,
            { u"-id"_s, id, u"-f"_s, u"_NET_WM_WINDOW_TYPE"_s, u"32a"_s, u"-set"_s,
                u"_NET_WM_WINDOW_TYPE"_s, u"_NET_WM_WINDOW_TYPE_DOCK"_s });
        // The fourth number is the height kept free at the bottom, the last two the first and last
        // column it spans. A 1920 pixel wide screen gives 0,0,0,40, then seven zeros and 1919.
        QProcess::execute(u"xprop"_s,
            { u"-id"_s, id, u"-f"_s, u"_NET_WM_STRUT_PARTIAL"_s, u"32c"_s, u"-set"_s,
                u"_NET_WM_STRUT_PARTIAL"_s,
                u"0,0,0,%1,0,0,0,0,0,0,0,%2"_s.arg(panelHeight).arg(full.width() - 1) });
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The strut reaches Qt by way of the window manager, so the new work area shows up after a
        // delay. Placing the menu before that would test against the full screen.
        QTRY_COMPARE(screen->availableGeometry().height(), full.height() - panelHeight);

        QMenu menu;
        for (const QString& text : { u"About Tallyra"_s, u"Settings"_s, u"Quit..."_s })
            menu.addAction(text);
        // Inside the panel, halfway up: row 1059 on a screen 1080 high.
        const QPoint click(full.right() - 30, full.bottom() - panelHeight / 2);
        MenuPlacement::popUp(&menu, click);
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(alertSettleTime);
        screenshot(nullptr, u"menu-over-bottom-panel.png"_s);
        // Read while the menu is open; the checks follow after it has closed.
        const QRect placed = menu.geometry();
        menu.close();
        QVERIFY2(screen->availableGeometry().contains(placed),
            qPrintable(u"%1,%2 %3x%4"_s.arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
        // The menu must sit flush on the panel, not merely somewhere above it: its last row is
        // 1039 when the panel starts at 1040.
        QCOMPARE(placed.bottom(), screen->availableGeometry().bottom());
        // This close to the right edge the menu has to grow to the left, ending at the clicked
        // column.
        QCOMPARE(placed.right(), click.x());
    }

    // Escape and Ctrl+W close the settings window and About; Ctrl+Q quits
    // from either.
    void keysCloseAndQuit_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<bool>("quits");
        // Two windows times three key combinations make six rows, with names such as "About,
        // Ctrl+W".
        for (const bool about : { false, true }) {
            const char* window = about ? "About" : "Settings";
            QTest::addRow("%s, Escape", window)
                << about << QKeyCombination(Qt::Key_Escape) << false;
            QTest::addRow("%s, Ctrl+W", window)
                << about << QKeyCombination(Qt::ControlModifier, Qt::Key_W) << false;
            QTest::addRow("%s, Ctrl+Q", window)
                << about << QKeyCombination(Qt::ControlModifier, Qt::Key_Q) << true;
        }
    }

    void keysCloseAndQuit()
    {
        QFETCH(bool, about);
        QFETCH(QKeyCombination, keys);
        QFETCH(bool, quits);
        WindowManager wm;
        QVERIFY2(wm.start(), "openbox did not start (package openbox)");
        // Notes the calls made on it, so Ctrl+Q can be observed while the test process goes on.
        RecordingApplication application;
        const ReplacedDefault<Application> restore(Application::processDefault(), application);
        // A named local, so it lives until the case ends and covers the key press below.
        const WindowKeys::QuitKey quitKey;
        TemporaryStore store;
        FakeIdentityClient identity;
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        // Closing may delete the widget; a QPointer then turns null instead of dangling.
        QPointer<QWidget> window = scene.window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (about) {
            AboutPanel::show();
            QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow() != window);
            // From here on the key press and the checks concern About, not the settings window.
            window = QApplication::activeWindow();
        }
        QWidget* const target = window.data();
        QVERIFY(target);
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        if (quits) {
            QCOMPARE(application.calls, QStringList { u"terminate"_s });
            // Quitting is the application's business: the key must not have closed the window
            // itself, so the test does that.
            QVERIFY(target->isVisible());
            target->close();
        } else {
            // A deleted window counts as closed just as a hidden one does.
            const auto closed = [&window] {
                const QWidget* shown = window.data();
                return shown == nullptr || !shown->isVisible();
            };
            QTRY_VERIFY(closed());
            QVERIFY(application.calls.isEmpty());
        }
    }

    // The settings window floats above others (the menu raises it so); the
    // confirmation must come up above it, or it would wait unseen behind it.
    void confirmationShowsAboveTheFloatingWindow()
    {
        WindowManager wm;
        QVERIFY2(wm.start(), "openbox did not start (package openbox)");
        WidgetApplication application;
        const ReplacedDefault<Application> restore(Application::processDefault(), application);
        TemporaryStore store;
        FakeIdentityClient identity(AuthUser { u"uid"_s, u"Ada"_s, u"ada@example.com"_s });
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QWidget* window = scene.window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MenuContentView::raiseSettingsWindow();
        auto* view = qobject_cast<SettingsView*>(scene.content());
        QTRY_VERIFY(view->signOutButton()->isVisible());

        // Cancel comes first because it must leave the session intact for the second round, where
        // signing out ends it.
        for (const QString& choice : { u"Cancel"_s, u"Sign Out"_s }) {
            QStringList order;
            QString box;
            // The timer is armed before the click because the click blocks in the dialog's own
            // event loop. It fires inside that loop, notes the dialog's id and the stacking, then
            // presses the chosen button, which lets the click below return.
            QTimer::singleShot(alertSettleTime, this, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!shown)
                    return;
                box = xid(shown);
                order = stackingOrder();
                if (choice == u"Cancel"_s)
                    screenshot(nullptr, u"settings-confirm-sign-out.png"_s);
                for (QAbstractButton* button : shown->buttons()) {
                    if (button->text() == choice)
                        button->click();
                }
            });
            view->signOutButton()->click();
            // An empty id means the timer found no message box, so there is no stacking worth
            // comparing.
            QVERIFY2(!box.isEmpty(), "no confirmation was shown");
            QVERIFY2(order.indexOf(box) > order.indexOf(xid(window)), qPrintable(order.join(u' ')));
            if (choice == u"Cancel"_s) {
                QCOMPARE(identity.signOutCalls, 0);
                QVERIFY(view->authManager()->isLoggedIn());
            }
        }
        // Counted over both rounds: Cancel added nothing and Sign Out added one call.
        QCOMPARE(identity.signOutCalls, 1);
        QTRY_VERIFY(view->signInButton()->isVisible());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
