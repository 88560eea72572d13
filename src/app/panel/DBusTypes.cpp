// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/DBusTypes.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QImage>
#include <QtEndian>

// Converts the panel's structs to and from their D-Bus form. The two operators of a type must name
// the same fields in the same order, because that order is the wire signature the other side
// expects. registerPanelDBusTypes() makes the operators known to Qt and has to run before values
// of these types travel over the bus. fromImage() produces the pixel data, taking its image by
// value so that a caller can move it in and spare a copy.
SniPixmap SniPixmap::fromImage(QImage image)
{
    // Converted in place when the image is not shared (a freshly drawn icon):
    // no converted copy per update.
    image.convertTo(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    SniPixmap pixmap { width, height, {} };
    // Four bytes per pixel, so 22 x 22 needs 1936. Widening the width first keeps the product from
    // overflowing int.
    pixmap.bytes.resize(qsizetype(width) * height * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < height; ++y) {
        // Fetched per row because an image's rows may be longer than its pixels need; the output
        // has no gaps. The const call does not detach the image.
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // Big-endian order puts alpha first on any machine: 0x80112233 goes out as the bytes 80 11
        // 22 33.
        for (int x = 0; x < width; ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& value)
{
    arg.beginStructure();
    arg << value.width << value.height << value.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& value)
{
    arg.beginStructure();
    arg >> value.width >> value.height >> value.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& value)
{
    arg.beginStructure();
    arg << value.iconName << value.iconPixmap << value.title << value.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& value)
{
    arg.beginStructure();
    arg >> value.iconName >> value.iconPixmap >> value.title >> value.description;
    arg.endStructure();
    return arg;
}

// Writes the whole subtree, depth first: marshalling a child's variant calls this operator again
// for that child. The variants are needed because a D-Bus signature cannot refer to itself.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& value)
{
    arg.beginStructure();
    arg << value.id << value.properties;
    // The element type is stated up front, so an item without children still yields a correctly
    // typed empty array.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : value.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& value)
{
    arg.beginStructure();
    arg >> value.id >> value.properties;
    // Children are appended below, so those of a reused value have to go first.
    value.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant variant;
        arg >> variant;
        // Qt leaves a structure inside a variant undecoded, as a QDBusArgument. Reading that with
        // this same operator descends one level, until an item has an empty array.
        const auto child = qvariant_cast<QDBusArgument>(variant.variant());
        DBusMenuLayoutItem item;
        child >> item;
        value.children.append(item);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& value)
{
    arg.beginStructure();
    arg << value.id << value.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& value)
{
    arg.beginStructure();
    arg >> value.id >> value.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& value)
{
    arg.beginStructure();
    // Here properties is a list of names, not a map of names to values as in DBusMenuItem.
    arg << value.id << value.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& value)
{
    arg.beginStructure();
    arg >> value.id >> value.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& value)
{
    arg.beginStructure();
    // Wrapped so that data goes out as a variant carrying its own type, whatever it holds.
    arg << value.id << value.eventId << QDBusVariant(value.data) << value.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& value)
{
    // Takes the wrapper off again, so value.data holds the content itself and not a QDBusVariant.
    QDBusVariant data;
    arg.beginStructure();
    arg >> value.id >> value.eventId >> data >> value.timestamp;
    arg.endStructure();
    value.data = data.variant();
    return arg;
}

void registerPanelDBusTypes()
{
    // The initialiser of a local static runs once, even when threads arrive together; later calls
    // do nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        // A list's signature is built from its element's, so both the element and the list are
        // registered.
        qDBusRegisterMetaType<SniPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuShortcut>();
        // moc names the list types by their aliases.
        qRegisterMetaType<SniPixmapList>("SniPixmapList");
        qRegisterMetaType<DBusMenuItemList>("DBusMenuItemList");
        qRegisterMetaType<DBusMenuItemKeysList>("DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("DBusMenuEventList");
        return true;
    }();
    Q_UNUSED(registered);
}
