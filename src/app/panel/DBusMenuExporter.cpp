// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/DBusMenuExporter.h"

#include "ui/MenuEntry.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// The size hosts draw menu icons at.
constexpr int iconSize = 16;

// dbusmenu marks mnemonics with "_" where Qt uses "&"; a literal "_" doubles.
// Hosts draw one line per label, so a label of two lines becomes one.
QString dbusLabel(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            out += u' ';
        } else if (text[i] == u'_') {
            out += u"__"_s;
        } else if (text[i] == u'&' && i + 1 < text.size()) {
            // A double "&" is a literal ampersand and uses up both characters, while a single one
            // marks the mnemonic: "Cut && E&xit" becomes "Cut & E_xit". An "&" at the very end has
            // nothing to mark and is copied by the last branch.
            out += text[i + 1] == u'&' ? u'&' : u'_';
            if (text[i + 1] == u'&')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

DBusMenuShortcut dbusShortcut(const QKeySequence& sequence)
{
    DBusMenuShortcut shortcut;
    // Each key combination of the sequence becomes its own list: Ctrl+K, Ctrl+S gives [Control, K]
    // and [Control, S].
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QStringList keys;
        const auto modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            keys << u"Control"_s;
        if (modifiers & Qt::AltModifier)
            keys << u"Alt"_s;
        if (modifiers & Qt::ShiftModifier)
            keys << u"Shift"_s;
        if (modifiers & Qt::MetaModifier)
            keys << u"Super"_s;
        // Only the bare key is turned into text here, since the modifiers are already in the list.
        keys << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        shortcut << keys;
    }
    return shortcut;
}

QByteArray pngOf(const QIcon& icon)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(iconSize, iconSize).toImage().save(&buffer, "PNG");
    return png;
}

QVariantMap filtered(const QVariantMap& properties, const QStringList& names)
{
    // No names means that every property is wanted. Otherwise names the item lacks are left out,
    // not sent empty.
    if (names.isEmpty())
        return properties;
    QVariantMap kept;
    for (const QString& name : names) {
        if (properties.contains(name))
            kept.insert(name, properties.value(name));
    }
    return kept;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(
    QMenu* menu, QDBusConnection bus, const QString& path, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_bus(std::move(bus))
    , m_path(path)
{
    // The types come first because the exported methods use them in their signatures. Only the
    // root menu is watched here; submenus follow in idOf.
    registerPanelDBusTypes();
    watch(menu);
    m_bus.registerObject(m_path, this, QDBusConnection::ExportScriptableContents);
}

DBusMenuExporter::~DBusMenuExporter()
{
    m_bus.unregisterObject(m_path);
}

QString DBusMenuExporter::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? u"rtl"_s : u"ltr"_s;
}

QVariantMap DBusMenuExporter::propertiesOf(const QAction* action)
{
    QVariantMap properties;
    // The root menu has no action of its own, so null stands for it and yields just the mark that
    // it has children.
    if (!action) {
        properties.insert(u"children-display"_s, u"submenu"_s);
        return properties;
    }
    if (action->isSeparator()) {
        properties.insert(u"type"_s, u"separator"_s);
    } else {
        properties.insert(u"label"_s, dbusLabel(action->text()));
        // A theme icon by its name, our own pictures as PNG data.
        const QIcon icon = action->icon();
        const QString themeIcon = action->property(MenuEntry::themeIconProperty).toString();
        if (!themeIcon.isEmpty())
            properties.insert(u"icon-name"_s, themeIcon);
        else if (!icon.isNull() && !icon.name().isEmpty())
            properties.insert(u"icon-name"_s, icon.name());
        else if (!icon.isNull())
            properties.insert(u"icon-data"_s, pngOf(icon));
        if (!action->shortcut().isEmpty())
            properties.insert(u"shortcut"_s, QVariant::fromValue(dbusShortcut(action->shortcut())));
        if (action->menu())
            properties.insert(u"children-display"_s, u"submenu"_s);
        if (action->isCheckable()) {
            // Only an exclusive group makes a radio item; a checkable action in any other group is
            // a check mark.
            properties.insert(u"toggle-type"_s,
                action->actionGroup() && action->actionGroup()->isExclusive() ? u"radio"_s
                                                                              : u"checkmark"_s);
            properties.insert(u"toggle-state"_s, action->isChecked() ? 1 : 0);
        }
    }
    // Only values that differ from the protocol's defaults go over the wire.
    if (!action->isEnabled())
        properties.insert(u"enabled"_s, false);
    if (!action->isVisible())
        properties.insert(u"visible"_s, false);
    return properties;
}

int DBusMenuExporter::idOf(QAction* action)
{
    // An action keeps its id for as long as it lives, so the host can go on using ids from an
    // earlier layout. Ids are not reused, as the counter only goes up.
    if (const auto found = m_ids.constFind(action); found != m_ids.constEnd())
        return *found;
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // The captured pointer serves only as a hash key and is not dereferenced. Without the removal,
    // a new action allocated at the same address would inherit the old id.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
    });
    // A submenu present at this point is watched as well, so that changes inside it reach
    // layoutChanged.
    if (action->menu())
        watch(action->menu());
    return id;
}

QAction* DBusMenuExporter::actionOf(int id) const
{
    // An id that was not handed out gives a default QPointer, so unknown and destroyed actions
    // both come back as null.
    return m_actions.value(id).data();
}

QMenu* DBusMenuExporter::menuOf(int id) const
{
    // 0 is the root menu, which has no entry in the id tables. The result is null for an unknown
    // id and for an item without a submenu.
    if (id == 0)
        return m_menu.data();
    const QAction* action = actionOf(id);
    return action ? action->menu() : nullptr;
}

void DBusMenuExporter::watch(QMenu* menu)
{
    // Installing the same filter again does not double it, so a menu reached twice still reports
    // each change once.
    if (menu)
        menu->installEventFilter(this);
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        layoutChanged();
        break;
    default:
        break;
    }
    // The event is only observed: passing on the base result lets the menu handle it as usual.
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::layoutChanged()
{
    // The revision rises at once, even while a signal is pending, because AboutToShow compares it
    // before and after. The queued call reads it on delivery: three changes from revision 5
    // announce 8, once.
    ++m_revision;
    if (m_updatePending)
        return;
    // Several changes in one pass of the event loop make one LayoutUpdated.
    m_updatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal goes out, so that a change made by a receiver queues
            // another one. Parent 0 declares the whole menu changed.
            m_updatePending = false;
            Q_EMIT LayoutUpdated(m_revision, 0);
        },
        Qt::QueuedConnection);
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(
    int id, QMenu* menu, int depth, const QStringList& names)
{
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = filtered(propertiesOf(id == 0 ? nullptr : actionOf(id)), names);
    // Depth 0 stops before the children, though the item's properties still say that it has a
    // submenu.
    if (!menu || depth == 0)
        return item;
    const auto actions = menu->actions();
    for (QAction* action : actions) {
        // Building a layout is what hands out ids, so the host can address an action only after a
        // layout has included it.
        const int childId = idOf(action);
        // A negative depth means no limit and stays -1 all the way down. Depth 1 gives the direct
        // children depth 0, so they come without children of their own.
        item.children << layoutOf(childId, action->menu(), depth < 0 ? -1 : depth - 1, names);
    }
    return item;
}

uint DBusMenuExporter::GetLayout(
    int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout)
{
    if (parentId != 0 && !actionOf(parentId)) {
        // An error reply is possible only while answering a bus call. A direct caller gets the
        // revision and an untouched layout.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, u"unknown menu item"_s);
        return m_revision;
    }
    layout = layoutOf(parentId, menuOf(parentId), recursionDepth, propertyNames);
    return m_revision;
}

DBusMenuItemList DBusMenuExporter::GetGroupProperties(
    const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemList items;
    for (const int id : ids) {
        // Ids that are unknown are skipped without an error; each item carries its id, so the
        // caller can match the answers to its request.
        if (id == 0 || actionOf(id))
            items << DBusMenuItem { id,
                filtered(propertiesOf(id == 0 ? nullptr : actionOf(id)), propertyNames) };
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    // An empty variant cannot go over the bus, so the caller would get no
    // answer at all: unknown items and properties are errors instead.
    const QVariant value
        = id == 0 || actionOf(id) ? propertiesOf(actionOf(id)).value(name) : QVariant();
    if (!value.isValid() && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, u"unknown menu item or property"_s);
    return QDBusVariant(value);
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    // The host shows and hides the menu: its content follows only while open.
    if (QMenu* menu = menuOf(id); menu && eventId == "opened"_L1) {
        Q_EMIT menu->aboutToShow();
        return;
    }
    if (QMenu* menu = menuOf(id); menu && eventId == "closed"_L1) {
        Q_EMIT menu->aboutToHide();
        return;
    }
    // The QPointer turns null if the action is deleted before the queued call runs. The call tests
    // it again, along with the enabled state, which may have changed since the click.
    QPointer<QAction> action = actionOf(id);
    if (!action || eventId != "clicked"_L1)
        return;
    // The reply goes out first: the action may quit the application.
    QMetaObject::invokeMethod(
        this,
        [action] {
            if (action && action->isEnabled())
                action->trigger();
        },
        Qt::QueuedConnection);
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events)
{
    QList<int> unknown;
    for (const auto& event : events) {
        // An id without an action is collected for the reply and does not keep the rest of the
        // group from being handled.
        if (actionOf(event.id))
            Event(event.id, event.eventId, QDBusVariant(event.data), event.timestamp);
        else
            unknown << event.id;
    }
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    QMenu* menu = menuOf(id);
    if (!menu)
        return false;
    // Slots on aboutToShow normally run during the emit, and their changes to a watched menu raise
    // the revision at once. A difference therefore tells the host to fetch the layout again.
    const uint before = m_revision;
    // Content that fills itself in on aboutToShow gets its chance here too.
    Q_EMIT menu->aboutToShow();
    return m_revision != before;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    QList<int> updates;
    for (const int id : ids) {
        // A plain item counts as an error just like an unknown id, since neither has a menu to
        // show.
        if (!menuOf(id))
            idErrors << id;
        else if (AboutToShow(id))
            updates << id;
    }
    return updates;
}
