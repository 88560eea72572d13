// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra binary in real desktop panels from Debian packages, each
// with its window manager on a private display and session bus: the item is
// registered, its number shows and follows typing, and it is back after the
// panel restarts. Screenshots of the panel are kept as test artefacts.
#include "app/panel/DBusTypes.h"
#include "support/TallyraProcess.h"
#include "support/Xdotool.h"
#include "support/XfcePanelSettings.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeout = 20000;
constexpr int panelRows = 40; // every panel here sits at the top, lower than this
constexpr int panelHeight = 30; // as each panel's settings below make it
const auto watcherService = u"org.kde.StatusNotifierWatcher"_s;

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString configPath(const QString& relative)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
        + relative;
}

const QByteArray lxqtPanel = R"([General]
panels=panel1

[panel1]
plugins=statusnotifier
position=Top
panelSize=30
iconSize=22

[statusnotifier]
type=statusnotifier
)";

// MATE keeps its panels in dconf: one panel at the top with the notification
// area at its right end.
bool writeMatePanel()
{
    const QString toplevel = u"org.mate.panel.toplevel:/org/mate/panel/toplevels/top/"_s;
    const QString object = u"org.mate.panel.object:/org/mate/panel/objects/tray/"_s;
    const QList<QStringList> settings {
        { u"org.mate.panel"_s, u"toplevel-id-list"_s, u"['top']"_s },
        { u"org.mate.panel"_s, u"object-id-list"_s, u"['tray']"_s },
        { toplevel, u"orientation"_s, u"top"_s },
        { toplevel, u"size"_s, QString::number(panelHeight) },
        { toplevel, u"expand"_s, u"true"_s },
        { object, u"object-type"_s, u"applet"_s },
        { object, u"toplevel-id"_s, u"top"_s },
        { object, u"applet-iid"_s, u"NotificationAreaAppletFactory::NotificationArea"_s },
        { object, u"panel-right-stick"_s, u"true"_s },
        { object, u"locked"_s, u"true"_s },
    };
    for (const QStringList& setting : settings) {
        int status = -1;
        runProgram(u"gsettings"_s, QStringList { u"set"_s } + setting, &status);
        if (status != 0)
            return false;
    }
    // What MATE's settings daemon tells GTK by default ("buttons-have-icons"):
    // without it the notification area hides an item's icon beside its label.
    return writeFile(configPath(u"gtk-3.0/settings.ini"_s), "[Settings]\ngtk-button-images=1\n");
}

struct Panel {
    QString desktop;
    QString windowManager;
    QStringList windowManagerArguments;
    QString program;
    // How its users restart it; empty: end it and start it again.
    QStringList restart;
    // The mouse button that opens the item's menu: Xfce's systray calls nothing
    // on an item that is a menu for a left click, and opens it on a right one.
    int menuButton = 1;
    // Whether it draws its bar before any item is in it (LXQt's stays empty).
    bool drawsWhenEmpty = true;
};

Panel panelNamed(const QString& name)
{
    if (name == u"xfce"_s) {
        writeFile(
            configPath(u"xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"_s), xfcePanelSettings);
        return { u"XFCE"_s, u"xfwm4"_s, { u"--compositor=off"_s }, u"xfce4-panel"_s,
            { u"xfce4-panel"_s, u"-r"_s }, 3 };
    }
    if (name == u"mate"_s) {
        if (!writeMatePanel())
            return {};
        return { u"MATE"_s, u"marco"_s, {}, u"mate-panel"_s, {} };
    }
    writeFile(configPath(u"lxqt/panel.conf"_s), lxqtPanel);
    return { u"LXQt"_s, u"openbox"_s, {}, u"lxqt-panel"_s, {}, 1, false };
}

// A program of the desktop session that goes away with the test.
struct SessionProgram {
    QProcess process;
    void start(const QString& program, const QStringList& arguments = {})
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"NO_AT_BRIDGE"_s, u"1"_s); // no accessibility bus to start
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
    }
    ~SessionProgram()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

QVariant watcherProperty(const char* name)
{
    QDBusInterface watcher(watcherService, u"/StatusNotifierWatcher"_s, watcherService);
    return watcher.isValid() ? watcher.property(name) : QVariant();
}

bool hostRegistered()
{
    return watcherProperty("IsStatusNotifierHostRegistered").toBool();
}

// The watcher's entry for the item of the process pid, if it has one.
QString registeredItemOf(qint64 pid)
{
    // The entry starts with the bus name, a path after it (or "@path", GNOME's).
    static const QRegularExpression pathStart(u"[/@]"_s);
    const QStringList items = watcherProperty("RegisteredStatusNotifierItems").toStringList();
    for (const QString& item : items) {
        const auto owner
            = QDBusConnection::sessionBus().interface()->servicePid(item.section(pathStart, 0, 0));
        if (owner.isValid() && owner.value() == pid)
            return item;
    }
    return {};
}

uint watcherPid()
{
    const auto reply = QDBusConnection::sessionBus().interface()->servicePid(watcherService);
    return reply.isValid() ? reply.value() : 0;
}

QString watcherOwner()
{
    const auto reply = QDBusConnection::sessionBus().interface()->serviceOwner(watcherService);
    return reply.isValid() ? reply.value() : QString();
}

// Not a QTRY: while a panel restarts, the watcher's name passes through
// short-lived owners, so a check of it can hold and then fail again. The new
// watcher is the owner that is not the old one and stays for a while. Owners
// are told apart by their bus connection, not their process: a panel that
// restarts by executing itself again keeps its process id. A loaded machine
// may take a while to start the panel again, hence the long deadline.
bool waitForNewWatcher(const QString& old)
{
    constexpr auto settled = std::chrono::milliseconds(500);
    constexpr int restartTimeout = 3 * startTimeout;
    QString owner;
    QDeadlineTimer since;
    for (QDeadlineTimer deadline(restartTimeout); !deadline.hasExpired(); QTest::qWait(50)) {
        const QString now = watcherOwner();
        if (now.isEmpty() || now == old || now != owner) {
            owner = now;
            since.setRemainingTime(settled);
        } else if (since.hasExpired()) {
            return true;
        }
    }
    return false;
}

// Waits by the clock: a QTRY counts tries, and with a screenshot per try
// its 20 s would run for minutes.
bool waitForPicture(const std::function<bool()>& shown, int timeoutMs = startTimeout)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QTest::qWait(100)) {
        if (shown())
            return true;
    }
    return shown();
}

// The panel's picture once it is drawn (unlike bare, the rows before it
// started; a null bare for a panel that draws nothing yet) and has stopped
// changing (first layout, struts, each applet's first draw): the same in two
// screenshots 500 ms apart.
QImage settledPicture(const QString& name, const QImage& bare)
{
    QImage last = screenshot(name, panelRows);
    for (QDeadlineTimer deadline(startTimeout); !deadline.hasExpired();) {
        QTest::qWait(500);
        QImage now = screenshot(name, panelRows);
        if (!now.isNull() && differentPixels(now, bare) > 0 && differentPixels(now, last) == 0)
            return now;
        last = std::move(now);
    }
    return {};
}

// The tooltip's title and text: some hosts show only the title, which then
// carries the count.
QString toolTipText(const QString& service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << u"org.kde.StatusNotifierItem"_s << u"ToolTip"_s;
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(call);
    SniToolTip tip;
    if (reply.isValid())
        qvariant_cast<QDBusArgument>(reply.value().variant()) >> tip;
    return tip.title + u'\n' + tip.description;
}

} // namespace

class TestRealPanels final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerPanelDBusTypes(); }

    // Each row runs as a test of its own (the row's name is the program's argument).
    void itemShowsLiveAndComesBackAfterARestart_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("xfce4-panel") << u"xfce"_s;
        QTest::newRow("lxqt-panel") << u"lxqt"_s;
        QTest::newRow("mate-panel") << u"mate"_s;
    }

    void itemShowsLiveAndComesBackAfterARestart()
    {
        QFETCH(QString, panel);
        const Panel setup = panelNamed(panel);
        QVERIFY2(!setup.program.isEmpty(), "the panel's settings could not be written");
        for (const QString& program : { setup.windowManager, setup.program }) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QFAIL(qPrintable(program + u" is missing (scripts/deps.sh test)"_s));
        }
        SessionProgram windowManager;
        windowManager.start(setup.windowManager, setup.windowManagerArguments);
        const QImage bare = screenshot(panel + u"-bare.png"_s, panelRows);
        auto host = std::make_unique<SessionProgram>();
        host->start(setup.program);
        QTRY_VERIFY_WITH_TIMEOUT(hostRegistered(), startTimeout);
        const QImage empty
            = settledPicture(panel + u"-empty.png"_s, setup.drawsWhenEmpty ? bare : QImage());
        QVERIFY2(!empty.isNull(), "the panel's picture does not settle");

        deleteTodayCount();
        QVERIFY(storeTodayCount(7));
        TallyraProcess tallyra;
        QVERIFY(tallyra.start({}, setup.desktop));
        const qint64 pid = tallyra.process.processId();
        QString item;
        QTRY_VERIFY_WITH_TIMEOUT(!(item = registeredItemOf(pid)).isEmpty(), startTimeout);
        const QString service = item.section(u'/', 0, 0);
        const auto itemShows = [&] {
            return differentPixels(screenshot(panel + u"-7.png"_s, panelRows), empty) > 30;
        };
        // lxqt-panel, when the machine is busy, now and then lists an item it
        // never draws; a panel started again draws it.
        if (!waitForPicture(itemShows, startTimeout / 2) && setup.restart.isEmpty()) {
            qWarning("the panel does not draw the registered item; starting it again");
            host.reset();
            host = std::make_unique<SessionProgram>();
            host->start(setup.program);
        }
        QVERIFY2(waitForPicture(itemShows), "the registered item does not show in the panel");
        const QImage seven = screenshot(panel + u"-7.png"_s, panelRows);
        clickOpensTheMenuThere(changedArea(empty.copy(0, 0, empty.width(), panelHeight),
                                   seven.copy(0, 0, seven.width(), panelHeight)),
            setup.menuButton, panel);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(typeKeys(5));
        QTRY_COMPARE_WITH_TIMEOUT(storedTodayCount(), 12, startTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            toolTipText(service).contains(u"12 key-downs today"_s), startTimeout);
        // The number drawn into the icon changed with it.
        QVERIFY(waitForPicture([&] {
            return differentPixels(screenshot(panel + u"-12.png"_s, panelRows), seven) > 10;
        }));
        const QImage twelve = screenshot(panel + u"-12.png"_s, panelRows);

        const QString before = watcherOwner();
        if (setup.restart.isEmpty()) {
            host.reset();
            host = std::make_unique<SessionProgram>();
            host->start(setup.program);
        } else {
            int status = -1;
            runProgram(setup.restart.first(), setup.restart.mid(1), &status);
            QCOMPARE(status, 0);
        }
        QVERIFY2(waitForNewWatcher(before), "no new watcher after the panel restarted");
        QTRY_VERIFY_WITH_TIMEOUT(hostRegistered(), startTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(registeredItemOf(pid), item, startTimeout);
        // The same picture as before the restart: the panel with the item showing 12.
        QVERIFY(waitForPicture([&] {
            return differentPixels(screenshot(panel + u"-restarted.png"_s, panelRows), twelve) < 10;
        }));
        QCOMPARE(tallyra.stop(), 0);
        QCOMPARE(storedTodayCount(), 12);
        // A restarted xfce4-panel is a process of its own now; end it by its bus name.
        if (const uint restarted = watcherPid(); restarted != 0 && !setup.restart.isEmpty())
            ::kill(pid_t(restarted), SIGTERM);
    }

private:
    // A click on the item opens a menu where the user clicked, not in a corner
    // of the screen, whatever coordinates the panel sends.
    static void clickOpensTheMenuThere(const QRect& item, int button, const QString& panel)
    {
        QVERIFY2(!item.isEmpty(), "the item is not in the panel");
        const QPoint click = item.center();
        const QImage before = screenshot(panel + u"-before-click.png"_s);
        xdotool(u"xdotool mousemove %1 %2 click %3"_s.arg(click.x()).arg(click.y()).arg(button));
        // Taller than a tooltip, which hovering may bring up too.
        constexpr int menuHeight = 60;
        QRect menu;
        waitForPicture([&] {
            menu = changedArea(screenshot(panel + u"-menu.png"_s), before)
                       .intersected(QRect(0, panelRows, before.width(), before.height()));
            return menu.height() > menuHeight;
        });
        QVERIFY2(menu.height() > menuHeight, "no menu opened");
        constexpr int slack = 10;
        QVERIFY2(menu.left() - slack <= click.x() && click.x() <= menu.right() + slack
                && menu.top() < panelRows + slack,
            qPrintable(u"menu at %1,%2 %3x%4, click at %5,%6"_s.arg(menu.x())
                           .arg(menu.y())
                           .arg(menu.width())
                           .arg(menu.height())
                           .arg(click.x())
                           .arg(click.y())));
        // A key would be counted: a click away closes it.
        xdotool(
            u"xdotool mousemove %1 %2 click 1"_s.arg(before.width() / 2).arg(before.height() / 2));
        QVERIFY2(waitForPicture([&] {
            return differentPixels(screenshot(panel + u"-menu-closed.png"_s), before) < 10;
        }),
            "the menu did not close");
    }
};

// The argument names the row, e.g. "lxqt-panel".
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestRealPanels test;
    QStringList arguments = app.arguments().mid(0, 1);
    if (argc > 1)
        arguments << u"itemShowsLiveAndComesBackAfterARestart:"_s + app.arguments().at(1);
    return QTest::qExec(&test, arguments);
}
#include "test_real_panels.moc"
