// SPDX-License-Identifier: GPL-3.0-or-later
// The panel item on a private session bus, read and called from a second
// connection the way a panel host does: every property of its interface,
// where the count goes, how many signals typing costs, and clicks.
#include "ItemHostProxy.h"
#include "app/panel/DBusTypes.h"
#include "app/panel/PanelIcon.h"
#include "app/panel/PanelIconTheme.h"
#include "app/panel/StatusNotifierItem.h"

#include <QApplication>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QMenu>
#include <QScopeGuard>
#include <QtTest>

#include <future>

using namespace Qt::StringLiterals;

namespace {

const auto itemPath = u"/StatusNotifierItem"_s;
const auto itemInterface = u"org.kde.StatusNotifierItem"_s;

// Waits for a call without blocking the event loop that answers it.
QDBusMessage await(const QDBusPendingCall& pending)
{
    // Runs the event loop while it waits, for at most ten seconds. A call that does not finish
    // gives a default message, whose type is not ReplyMessage, so callers test the type.
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
        return {};
    return pending.reply();
}

// What a host hears from the item.
struct Heard {
    // publish() clears these and its connections fill them; labels keeps the texts in the order
    // they came, so a test can check the sequence as well as the number.
    int icons = 0;
    int toolTips = 0;
    QStringList labels;
};

} // namespace

// Puts a StatusNotifierItem on the session bus and watches it through ItemHostProxy on a
// connection of its own. A test first calls publish(), which builds both and starts counting
// signals in m_heard, then changes the item and reads it back with properties() or toolTip().
// Updates arrive later than the call that causes them, so the tests poll with QTRY_COMPARE, and
// each poll is a fresh read over the bus. cleanup() takes item and proxy down after every row.
class TestStatusNotifierItem final : public QObject {
    Q_OBJECT

private:
    // Declared before the item, which holds a pointer to it, so that it is destroyed after the
    // item.
    QMenu m_menu;
    // A named connection is separate from sessionBus(), which the item uses, so calls and signals
    // really pass through the bus daemon.
    QDBusConnection m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"host"_s);
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<ItemHostProxy> m_proxy;
    Heard m_heard;

    // Whether the item went on the bus.
    [[nodiscard]] bool publish(PanelCountPlace place)
    {
        m_item
            = std::make_unique<StatusNotifierItem>(&m_menu, QDBusConnection::sessionBus(), place);
        // An empty name means the item is not on the bus. No proxy is made then, and the caller's
        // QVERIFY ends the test.
        if (m_item->serviceName().isEmpty())
            return false;
        // Made from the item's own service name, so it can only follow the item. It shares m_host
        // with the call at the end, and the bus handles one connection's messages in order: once
        // that call is answered, the signal subscriptions are in place.
        m_proxy = std::make_unique<ItemHostProxy>(m_item->serviceName(), itemPath, m_host);
        m_heard = {};
        connect(m_proxy.get(), &ItemHostProxy::NewIcon, this, [this] { ++m_heard.icons; });
        connect(m_proxy.get(), &ItemHostProxy::NewToolTip, this, [this] { ++m_heard.toolTips; });
        connect(m_proxy.get(), &ItemHostProxy::XAyatanaNewLabel, this,
            [this](const QString& label, const QString&) { m_heard.labels << label; });
        // The match rules reach the bus daemon before anything is sent.
        await(m_host.interface()->asyncCall(u"GetId"_s));
        return true;
    }

    QVariantMap properties()
    {
        // One GetAll instead of single reads, so the values a test compares come from the same
        // answer. A failed call gives an empty map, which a polling caller simply reads again.
        auto call = QDBusMessage::createMethodCall(
            m_item->serviceName(), itemPath, u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s);
        call << itemInterface;
        const QDBusMessage reply = await(m_host.asyncCall(call));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }

    QString introspection()
    {
        const auto call = QDBusMessage::createMethodCall(m_item->serviceName(), itemPath,
            u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
        const QDBusMessage reply = await(m_host.asyncCall(call));
        // value(0) gives an invalid variant when the reply has no arguments, so a failed call ends
        // as an empty string.
        return reply.arguments().value(0).toString();
    }

    SniToolTip toolTip()
    {
        SniToolTip tip;
        // A D-Bus structure arrives still packed in a QDBusArgument and has to be unpacked by its
        // stream operator.
        qvariant_cast<QDBusArgument>(properties().value(u"ToolTip"_s)) >> tip;
        return tip;
    }

private Q_SLOTS:
    // The panel's own types must be known to Qt's D-Bus layer before the first item sends them or
    // a test unpacks them.
    void initTestCase() { registerPanelDBusTypes(); }

    void cleanup()
    {
        // The proxy goes first, so nothing is counted while the item is taken down. The menu is
        // shared by all tests and is only hidden, as a click test leaves it open.
        m_proxy.reset();
        m_item.reset();
        m_menu.hide();
    }

    // The adaptor reads its parent's properties by name: each one must answer.
    void everyPropertyAnswersWithItsWireType()
    {
        QVERIFY(publish(PanelCountPlace::label));
        const QString xml = introspection();
        // Captures the type, then the name, and relies on the attributes coming in the order
        // access, type, name.
        static const QRegularExpression declared(
            u"<property access=\"read\" type=\"([^\"]+)\" name=\"(\\w+)\""_s);
        const QVariantMap values = properties();
        int seen = 0;
        for (auto it = declared.globalMatch(xml); it.hasNext(); ++seen) {
            const auto match = it.next();
            const QString name = match.captured(2);
            QVERIFY2(values.contains(name), qPrintable(name));
            const QVariant value = values.value(name);
            // Structures and arrays of them come packed and carry their signature; simple values
            // are already unpacked, so theirs is looked up from the Qt type, such as "b" for a
            // bool.
            const QString signature = value.canConvert<QDBusArgument>()
                ? value.value<QDBusArgument>().currentSignature()
                : QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
            QCOMPARE(signature, match.captured(1));
        }
        // The loop shows that each declared property has a value; equal numbers show that no value
        // comes without a declaration.
        QCOMPARE(seen, int(values.size()));
        for (const char* name : { "IconAccessibleDesc", "AttentionAccessibleDesc", "IconThemePath",
                 "XAyatanaLabel", "IconPixmap" })
            QVERIFY2(values.contains(QLatin1String(name)), name);
        QCOMPARE(values.value(u"ItemIsMenu"_s).toBool(), true);
        QVERIFY(!values.value(u"IconAccessibleDesc"_s).toString().isEmpty());
    }

    void theCountGoesWhereThePanelShowsIt_data()
    {
        QTest::addColumn<PanelCountPlace>("place");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<bool>("themed");
        QTest::newRow("label") << PanelCountPlace::label << true << true;
        QTest::newRow("icon") << PanelCountPlace::icon << false << false;
        QTest::newRow("both") << PanelCountPlace::both << true << false;
    }

    void theCountGoesWhereThePanelShowsIt()
    {
        QFETCH(PanelCountPlace, place);
        QFETCH(bool, labelled);
        QFETCH(bool, themed);
        QVERIFY(publish(place));
        m_item->setCount(12345);
        // Once the tooltip shows the count the update is out, so the single read below can be
        // compared without more waiting.
        QTRY_COMPARE(toolTip().description, u"12345 key-downs today"_s);
        const QVariantMap values = properties();
        QCOMPARE(values.value(u"XAyatanaLabel"_s).toString(), labelled ? u"12345"_s : QString());
        // The guide has a zero for each digit, so 12345 gives 00000, a text of the same length.
        QCOMPARE(
            values.value(u"XAyatanaLabelGuide"_s).toString(), labelled ? u"00000"_s : QString());
        // A themed icon would hide a number drawn into the pixmap on hosts that prefer names.
        const QString iconName = values.value(u"IconName"_s).toString();
        const QString themePath = values.value(u"IconThemePath"_s).toString();
        QCOMPARE(!iconName.isEmpty(), themed);
        if (themed) {
            QCOMPARE(iconName, PanelIconTheme::iconName());
            // The icon file must be found both directly in the theme path and in its hicolor tree,
            // as hosts may look it up either way.
            QVERIFY(QFile::exists(themePath + u'/' + iconName + u".svg"_s));
            QVERIFY(QFile::exists(themePath + u"/hicolor/scalable/apps/"_s + iconName + u".svg"_s));
        }
        SniPixmapList pixmaps;
        qvariant_cast<QDBusArgument>(values.value(u"IconPixmap"_s)) >> pixmaps;
        // The plain asset goes out once, at every size; a count at the panel's size only.
        const bool plain = labelled && themed;
        // Only the label row is plain; in the other two the number is drawn into the pixmap.
        const QList<int> sizes = plain
            ? QList<int>(std::begin(PanelIcon::sizes), std::end(PanelIcon::sizes))
            : QList<int> { PanelIcon::panelSize };
        QCOMPARE(pixmaps.size(), sizes.size());
        const QImage expected = plain ? PanelIcon::plain(PanelIcon::panelSize)
                                      : PanelIcon::render(u"12k"_s, PanelIcon::panelSize);
        // Finds the panel's size by its place in the list, so the item must send its pixmaps in
        // the order of PanelIcon::sizes. The drawn text is the short one: 12k for 12345.
        QCOMPARE(pixmaps.at(sizes.indexOf(PanelIcon::panelSize)).bytes,
            SniPixmap::fromImage(expected).bytes);
    }

    // The exact count is in the tooltip's title where hosts show only that.
    void theToolTipCarriesTheExactCount_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        // A host that shows only the title gets program name and count joined there, and the
        // description stays empty so that nothing is said twice.
        QTest::newRow("LXQt: the title only")
            << u"LXQt"_s << u"Tallyra: 12345 key-downs today"_s << QString();
        QTest::newRow("Xfce: title and text")
            << u"XFCE"_s << u"Tallyra"_s << u"12345 key-downs today"_s;
        QTest::newRow("KDE") << u"KDE"_s << u"Tallyra"_s << u"12345 key-downs today"_s;
    }

    void theToolTipCarriesTheExactCount()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, title);
        QFETCH(QString, description);
        const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        // A failing check returns from the function early; the guard puts the variable back on
        // that path too, so later tests do not run under this desktop.
        const auto restore = qScopeGuard([before] { qputenv("XDG_CURRENT_DESKTOP", before); });
        QVERIFY(publish(PanelCountPlace::icon));
        m_item->setCount(12345);
        QTRY_COMPARE(toolTip().title, title);
        QCOMPARE(toolTip().description, description);
    }

    // MATE sets the label against its clock: a space after it keeps them apart.
    void theLabelStandsApartOnMate_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("label");
        QTest::newRow("MATE") << u"MATE"_s << u"12345"_s + StatusNotifierItem::labelSpacer;
        QTest::newRow("GNOME") << u"ubuntu:GNOME"_s << u"12345"_s;
    }

    void theLabelStandsApartOnMate()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, label);
        const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
        // Set before publish(), so that the item finds this desktop whenever it looks.
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        const auto restore = qScopeGuard([before] { qputenv("XDG_CURRENT_DESKTOP", before); });
        QVERIFY(publish(PanelCountPlace::label));
        m_item->setCount(12345);
        QTRY_COMPARE(properties().value(u"XAyatanaLabel"_s).toString(), label);
        // Built from the label, so the spacer must be in the guide as well: only the digits turn
        // into zeros.
        QString guide = label;
        guide.replace(u"12345"_s, u"00000"_s);
        QCOMPARE(properties().value(u"XAyatanaLabelGuide"_s).toString(), guide);
    }

    // Where the cloud copy stands is a line of the tooltip; none while signed out.
    void theTooltipSaysWhereTheCloudCopyStands_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("description");
        // Without a line the text ends after the count, with no line break left over.
        QTest::newRow("signed out") << QString() << u"7 key-downs today"_s;
        QTest::newRow("synced") << u"Synced at 14:05"_s << u"7 key-downs today\nSynced at 14:05"_s;
        QTest::newRow("waiting")
            << u"Not synced: no connection, trying again at 14:10"_s
            << u"7 key-downs today\nNot synced: no connection, trying again at 14:10"_s;
    }

    void theTooltipSaysWhereTheCloudCopyStands()
    {
        QFETCH(QString, line);
        QFETCH(QString, description);
        QVERIFY(publish(PanelCountPlace::label));
        m_item->setCount(7);
        m_item->setCloudState(line);
        QTRY_COMPARE(toolTip().description, description);
    }

    // A burst of key-downs costs the bus one update at once and one at the end.
    void typingIsCoalesced_data()
    {
        QTest::addColumn<PanelCountPlace>("place");
        QTest::addColumn<int>("icons");
        // With the count in the label the picture stays the same, so no icon signal may be sent at
        // all.
        QTest::newRow("label: the icon never changes") << PanelCountPlace::label << 0;
        QTest::newRow("icon") << PanelCountPlace::icon << 2;
    }

    void typingIsCoalesced()
    {
        QFETCH(PanelCountPlace, place);
        QFETCH(int, icons);
        QVERIFY(publish(place));
        // The loop never returns to the event loop: 1 goes out at once, 2 to 999 are each replaced
        // by the next count, and 1000 is sent when the interval is over.
        for (int count = 1; count <= 1000; ++count)
            m_item->setCount(count);
        QTRY_COMPARE(toolTip().description, u"1000 key-downs today"_s);
        // Three more intervals give a surplus update time to arrive before the signals are
        // counted.
        QTest::qWait(3 * int(StatusNotifierItem::updateInterval.count()));
        QCOMPARE(m_heard.toolTips, 2);
        QCOMPARE(m_heard.icons, icons);
        if (PanelCountPlaces::inLabel(place))
            QCOMPARE(m_heard.labels, QStringList({ u"1"_s, u"1000"_s }));
        else
            QVERIFY(m_heard.labels.isEmpty());
    }

    // Steady typing faster than the interval: at most one update per interval, live.
    void steadyTypingStaysLive()
    {
        QVERIFY(publish(PanelCountPlace::label));
        QElapsedTimer clock;
        clock.start();
        qint64 count = 0;
        while (clock.elapsed() < 1000) {
            m_item->setCount(++count);
            QTest::qWait(5);
        }
        // Taken before the wait for the last label, so that wait does not raise the limit below.
        const qint64 elapsed = clock.elapsed();
        // value() gives an empty string for index -1, so the check is harmless while no label has
        // come yet.
        QTRY_COMPARE(m_heard.labels.value(m_heard.labels.size() - 1), QString::number(count));
        const qint64 intervals = elapsed / StatusNotifierItem::updateInterval.count();
        // Two more than the whole intervals: one for the update at once and one for the last count
        // after typing stops. If the interval were 500 ms, 1003 ms would hold 2 of them and allow
        // 4 labels.
        QVERIFY2(m_heard.labels.size() <= intervals + 2, qPrintable(m_heard.labels.join(u' ')));
        // The first and the last count alone would make two; a third proves that the label also
        // moved during typing.
        QVERIFY2(m_heard.labels.size() >= 3, qPrintable(m_heard.labels.join(u' ')));
    }

    // Hosts read the item back after each signal. Those reads are answered
    // without the main thread, with what the signal announced.
    void readsAreAnsweredWithoutTheMainThread()
    {
        QVERIFY(publish(PanelCountPlace::icon));
        m_item->setCount(12345);
        // Waits until the update has been announced, as a host would, so the read below has a
        // definite value to return.
        QTRY_COMPARE(m_heard.toolTips, 1);
        auto call = QDBusMessage::createMethodCall(
            m_item->serviceName(), itemPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        call << itemInterface << u"ToolTip"_s;
        // This thread handles no event until the read is back; a read that
        // needed it fails when the call's time is up.
        auto read = std::async(
            std::launch::async, [this, call] { return m_host.call(call, QDBus::Block, 5000); });
        // Blocks the main thread on purpose, without running its events. The 30 seconds exceed the
        // call's own 5, so a read that needs this thread comes back as an error instead of hanging
        // the test.
        QCOMPARE(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const QDBusMessage reply = read.get();
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        SniToolTip tip;
        // Get wraps its value in a variant of its own, which has to be taken off before the
        // structure can be unpacked.
        qvariant_cast<QDBusArgument>(reply.arguments().at(0).value<QDBusVariant>().variant())
            >> tip;
        QCOMPARE(tip.description, u"12345 key-downs today"_s);
    }

    // Some hosts send coordinates that are not the item's (MATE: 0, 25).
    void clicksOpenTheMenuAtThePointer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("Activate") << u"Activate"_s;
        QTest::newRow("ContextMenu") << u"ContextMenu"_s;
    }

    void clicksOpenTheMenuAtThePointer()
    {
        QFETCH(QString, method);
        // The test moves the pointer and compares the menu's position on the screen, which it does
        // only under X; elsewhere it is skipped.
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs an X display to place the menu");
        // The menu outlives each row, so without this the second row would add another Quit entry.
        m_menu.clear();
        m_menu.addAction(u"Quit..."_s);
        QVERIFY(publish(PanelCountPlace::label));
        // Far from the 0, 25 sent with the call, so the menu's position shows which of the two
        // points was used.
        const QPoint pointer(600, 400);
        QCursor::setPos(pointer);
        QTRY_COMPARE(QCursor::pos(), pointer);
        const QDBusMessage reply = await(m_proxy->asyncCall(method, 0, 25));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Waited for apart from the reply, since the menu may open only after the call has been
        // answered.
        QTRY_VERIFY(m_menu.isVisible());
        QCOMPARE(m_menu.pos(), pointer);
    }
};

QTEST_MAIN(TestStatusNotifierItem)
#include "test_status_notifier_item.moc"
