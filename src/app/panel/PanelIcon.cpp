// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelIcon.h"

#include "base/ApplicationProperties.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>
#include <QTransform>

using namespace Qt::StringLiterals;

namespace {

// Mid grey shows on light and dark panels; a drawn number carries the contrast.
const QColor glyphColour(0x90, 0x90, 0x90);

// The dark edge that keeps white digits readable on a light panel.
qreal outlineWidth(int size)
{
    return qMax(1.0, size / 12.0);
}

// The asset is one colour; it is drawn once per size in the colour panels need.
const QImage& tintedGlyph(int size)
{
    static QHash<int, QImage> cache;
    auto it = cache.find(size);
    if (it != cache.end())
        return *it;
    static QSvgRenderer renderer(ApplicationProperties::menubarIconPath());
    QImage glyph(size, size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), glyphColour);
    painter.end();
    return *cache.insert(size, glyph);
}

// The text as large as the icon allows: the lower part of its height and all
// of its width, squeezed sideways a little before it has to get smaller.
QPainterPath textPath(const QString& text, int size)
{
    QFont font(u"DejaVu Sans"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty())
        return {};
    constexpr qreal heightShare = 0.62;
    constexpr qreal narrowest = 0.6;
    const qreal outline = outlineWidth(size);
    const qreal room = size - outline;
    qreal scale = size * heightShare / ink.height();
    qreal squeeze = 1;
    if (ink.width() * scale > room) {
        squeeze = qMax(narrowest, room / (ink.width() * scale));
        scale = qMin(scale, room / (ink.width() * squeeze));
    }
    QTransform transform;
    transform.translate(size / 2.0, size - outline / 2);
    transform.scale(scale * squeeze, scale);
    transform.translate(-ink.center().x(), -ink.bottom());
    return transform.map(path);
}

} // namespace

namespace PanelIcon {

QString countText(qint64 count)
{
    return QString::number(count);
}

QString compactText(qint64 count)
{
    if (count < 1000)
        return countText(count);
    static constexpr struct {
        qint64 unit;
        char16_t suffix;
    } units[] = { { 1000, u'k' }, { 1000000, u'M' }, { 1000000000, u'G' } };
    for (const auto& [unit, suffix] : units) {
        const qint64 whole = count / unit;
        if (whole >= 1000 && unit != units[std::size(units) - 1].unit)
            continue;
        if (whole >= 10)
            return QString::number(whole) + suffix;
        // One decimal, cut rather than rounded, so the icon never shows more than was typed.
        const qint64 tenths = count / (unit / 10) % 10;
        if (tenths == 0)
            return QString::number(whole) + suffix;
        return QString::number(whole) + u'.' + QString::number(tenths) + suffix;
    }
    return countText(count);
}

QImage plain(int size)
{
    return tintedGlyph(size);
}

QImage render(const QString& text, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, -size / 8, tintedGlyph(size));
    const QPainterPath path = textPath(text, size);
    painter.setPen(QPen(
        QColor(0x10, 0x10, 0x10), outlineWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.fillPath(path, Qt::white);
    return image;
}

QImage render(qint64 count, int size)
{
    return render(compactText(count), size);
}

QIcon icon(qint64 count)
{
    const QString text = compactText(count);
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(QPixmap::fromImage(render(text, size)));
    return icon;
}

} // namespace PanelIcon
