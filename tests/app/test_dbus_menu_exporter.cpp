// SPDX-License-Identifier: GPL-3.0-or-later
// The menu exporter on a private session bus, called from a second
// connection the way a panel host calls it.
#include "app/panel/DBusMenuExporter.h"

#include <QAction>
#include <QApplication>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QMenu>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds one menu in initTestCase, exports it on the session bus and checks layout, properties,
// clicks and update signals through the messages that come back. The menu and its exporter are
// shared by the tests, and some add entries that stay, so the test that counts the top-level items
// has to run before those. Item ids are not fixed: tests fetch a fresh layout() and look an item
// up by its exported label, while 0 is the root.
const auto menuPath = u"/MenuBar"_s;

// Each argument is sent with its C++ type, and that decides the D-Bus signature: callers pass 0u
// where an unsigned number is due and QDBusVariant for a variant. After 10 seconds without an
// answer the result is an empty message, which is neither a reply nor an error, so checks on the
// type fail.
template <typename... Args>
QDBusMessage callMenu(
    QDBusConnection& host, const QString& service, const QString& method, Args... args)
{
    auto call
        = QDBusMessage::createMethodCall(service, menuPath, u"com.canonical.dbusmenu"_s, method);
    (call << ... << QVariant::fromValue(args));
    // The exporter answers from this thread's event loop, so wait without blocking it.
    QDBusPendingCall pending = host.asyncCall(call);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
        return QDBusMessage();
    return pending.reply();
}

// Looks at direct children and compares the label as exported, with "_" for the mnemonic. The
// pointer leads into parent, so the layout has to outlive it; it is null if no label matches.
const DBusMenuLayoutItem* childLabelled(const DBusMenuLayoutItem& parent, const QString& label)
{
    for (const auto& child : parent.children) {
        if (child.properties.value(u"label"_s).toString() == label)
            return &child;
    }
    return nullptr;
}

} // namespace

class TestDBusMenuExporter final : public QObject {
    Q_OBJECT

private:
    QMenu m_menu;
    QMenu m_more { u"&More"_s };
    QAction* m_open = nullptr;
    QAction* m_check = nullptr;
    // Declared after the menus and so destroyed before them, which means the exporter never
    // outlives the menu it was given.
    std::unique_ptr<DBusMenuExporter> m_exporter;
    // A connection under its own name is separate from sessionBus(), so calls travel over the bus
    // between two distinct peers.
    QDBusConnection m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"host"_s);
    QString m_service;

    // Asks for the whole tree: item 0 is the root, depth -1 sets no limit and an empty name list
    // means every property. The reply carries the revision first and the tree second. If the call
    // fails, the result is an item without children, so lookups in it find nothing.
    DBusMenuLayoutItem layout()
    {
        const QDBusMessage reply
            = callMenu(m_host, m_service, u"GetLayout"_s, 0, -1, QStringList());
        DBusMenuLayoutItem root;
        if (reply.type() == QDBusMessage::ReplyMessage)
            qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> root;
        return root;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The menu types must be known to Qt's D-Bus layer before the first message that contains
        // them is written or read.
        registerPanelDBusTypes();
        m_open = m_menu.addAction(u"&Open my_file"_s);
        m_menu.addSeparator();
        m_menu.addMenu(&m_more);
        m_check = m_more.addAction(u"Counting"_s);
        m_check->setCheckable(true);
        m_check->setChecked(true);
        m_menu.addAction(u"Unavailable"_s)->setEnabled(false);
        m_menu.addAction(u"Quit..."_s)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        m_exporter
            = std::make_unique<DBusMenuExporter>(&m_menu, QDBusConnection::sessionBus(), menuPath);
        // The unique name of the connection is enough to address the exporter, so no well-known
        // name has to be claimed.
        m_service = QDBusConnection::sessionBus().baseService();
    }

    void layoutCarriesLabelsKindsAndStates()
    {
        const DBusMenuLayoutItem root = layout();
        QCOMPARE(root.id, 0);
        // Open, separator, More, Unavailable and Quit; the entry inside More counts there, not
        // here.
        QCOMPARE(root.children.size(), 5);
        // "&Open my_file" becomes "_Open my__file": the mnemonic sign turns into an underscore, so
        // an underscore that is part of the text has to be doubled.
        QVERIFY2(childLabelled(root, u"_Open my__file"_s), "mnemonic and literal underscore");
        QCOMPARE(root.children.at(1).properties.value(u"type"_s).toString(), u"separator"_s);
        const auto* more = childLabelled(root, u"_More"_s);
        QVERIFY(more);
        QCOMPARE(more->properties.value(u"children-display"_s).toString(), u"submenu"_s);
        QCOMPARE(more->children.size(), 1);
        QCOMPARE(
            more->children.first().properties.value(u"toggle-type"_s).toString(), u"checkmark"_s);
        QCOMPARE(more->children.first().properties.value(u"toggle-state"_s).toInt(), 1);
        QCOMPARE(
            childLabelled(root, u"Unavailable"_s)->properties.value(u"enabled"_s), QVariant(false));
        // An enabled item leaves the property out, since true is its default in the menu protocol.
        QVERIFY(!childLabelled(root, u"_Open my__file"_s)->properties.contains(u"enabled"_s));
    }

    void groupPropertiesAreFilteredByName()
    {
        const DBusMenuLayoutItem root = layout();
        const int id = childLabelled(root, u"Quit..."_s)->id;
        const QDBusMessage reply = callMenu(m_host, m_service, u"GetGroupProperties"_s,
            QList<int> { id }, QStringList { u"label"_s });
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const auto items = qdbus_cast<DBusMenuItemList>(reply.arguments().at(0));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().properties.keys(), QStringList { u"label"_s });
    }

    void unknownItemsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("knownItem");
        QTest::addColumn<QString>("property");
        QTest::newRow("layout of an unknown item") << u"GetLayout"_s << false << QString();
        QTest::newRow("property of an unknown item") << u"GetProperty"_s << false << u"label"_s;
        QTest::newRow("property the item lacks") << u"GetProperty"_s << true << u"icon-name"_s;
    }

    void unknownItemsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(bool, knownItem);
        QFETCH(QString, property);
        // 1 << 20 is 1048576, far above the ids a menu of this size is expected to use. The known
        // item makes sure that the refusal is about the property and not the id.
        const int id = knownItem ? childLabelled(layout(), u"Quit..."_s)->id : 1 << 20;
        const QDBusMessage reply = method == u"GetLayout"
            ? callMenu(m_host, m_service, method, id, -1, QStringList())
            : callMenu(m_host, m_service, method, id, property);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        // errorString turns the enum value into the D-Bus error name, which is what the message
        // carries.
        QCOMPARE(reply.errorName(), QDBusError::errorString(QDBusError::InvalidArgs));
    }

    void clickTriggersTheAction()
    {
        QSignalSpy triggered(m_open, &QAction::triggered);
        const int id = childLabelled(layout(), u"_Open my__file"_s)->id;
        callMenu(m_host, m_service, u"Event"_s, id, u"clicked"_s, QDBusVariant(QString()), 0u);
        QTRY_COMPARE(triggered.size(), 1);
        // Other events (hover, opened) do nothing.
        callMenu(m_host, m_service, u"Event"_s, id, u"hovered"_s, QDBusVariant(QString()), 0u);
        // Gives a wrongly caused trigger time to arrive; comparing at once could pass before it
        // does.
        QTest::qWait(100);
        QCOMPARE(triggered.size(), 1);
    }

    void changesMakeOneLayoutUpdate()
    {
        QSignalSpy updated(m_exporter.get(), &DBusMenuExporter::LayoutUpdated);
        const uint before = m_exporter->revision();
        m_menu.addAction(u"Later"_s);
        m_menu.addAction(u"Later still"_s);
        // Both additions happen before the event loop runs again, so they must be gathered into a
        // single signal with a higher revision.
        QTRY_COMPARE(updated.size(), 1);
        QVERIFY(updated.first().first().toUInt() > before);
        QVERIFY(childLabelled(layout(), u"Later still"_s));
    }

    void ownIconsGoAsPictures()
    {
        QAction* own = m_menu.addAction(
            QIcon(u":/tallyra/icons/input-access-needed.svg"_s), u"Enable Accessibility"_s);
        const DBusMenuLayoutItem root = layout();
        const auto* exported = childLabelled(root, u"Enable Accessibility"_s);
        QVERIFY(exported);
        QVERIFY(!exported->properties.contains(u"icon-name"_s));
        // An icon from the application's own resources has no theme name a host could look up, so
        // its pixels travel as PNG data. The two sampled points tell the white part from the red
        // one.
        const QImage picture
            = QImage::fromData(exported->properties.value(u"icon-data"_s).toByteArray(), "PNG");
        QCOMPARE(picture.size(), QSize(16, 16));
        QCOMPARE(picture.pixelColor(8, 6), QColor(Qt::white));
        QVERIFY(picture.pixelColor(4, 8).red() > 180);
        // Takes the entry out again so that the shared menu is left as it was found.
        m_menu.removeAction(own);
        delete own;
    }

    void twoLineLabelsGoAsOne()
    {
        // Calls propertiesOf directly, without the bus; the line break in the text must come out
        // as a space.
        QAction account(u"User\nada@example.com"_s);
        QCOMPARE(DBusMenuExporter::propertiesOf(&account).value(u"label"_s).toString(),
            u"User ada@example.com"_s);
    }

    void openedAndClosedFollowTheHost()
    {
        QSignalSpy shown(&m_menu, &QMenu::aboutToShow);
        QSignalSpy hidden(&m_menu, &QMenu::aboutToHide);
        callMenu(m_host, m_service, u"Event"_s, 0, u"opened"_s, QDBusVariant(QString()), 0u);
        // Compared without waiting: the menu's signal has to be out by the time the reply to the
        // event arrives.
        QCOMPARE(shown.size(), 1);
        callMenu(m_host, m_service, u"Event"_s, 0, u"closed"_s, QDBusVariant(QString()), 0u);
        QCOMPARE(hidden.size(), 1);
    }

    void aboutToShowLetsContentFillItself()
    {
        const int moreId = childLabelled(layout(), u"_More"_s)->id;
        // Stands in for a submenu that is filled on opening. The single-shot connection adds the
        // entry once, even if the submenu is announced again.
        connect(
            &m_more, &QMenu::aboutToShow, this, [this] { m_more.addAction(u"Filled in"_s); },
            Qt::SingleShotConnection);
        const QDBusMessage reply = callMenu(m_host, m_service, u"AboutToShow"_s, moreId);
        // True tells the host that the layout has changed and must be fetched again. With an empty
        // reply value(0) gives false, and the check fails without reading past the end.
        QCOMPARE(reply.arguments().value(0).toBool(), true);
        QVERIFY(childLabelled(*childLabelled(layout(), u"_More"_s), u"Filled in"_s));
    }
};

// QMenu is a widget and needs a QApplication, which this macro sets up.
QTEST_MAIN(TestDBusMenuExporter)
#include "test_dbus_menu_exporter.moc"
