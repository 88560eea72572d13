// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

class QIcon;
class QImage;
class QString;

// The panel item's picture: the "MenubarIcon" asset, alone or with today's
// count drawn over it for panels that show an icon but no text.
namespace PanelIcon {

// A count as the label shows it: plain decimal, no grouping ("%lld").
QString countText(qint64 count);

// A count as it fits into an icon: exact up to three digits, then "1.2k",
// "12k", "123k", "1.2M"... Never more than the count: 1999 is "1.9k".
QString compactText(qint64 count);

// The pixel sizes panels draw items at, for the plain asset, which never changes.
inline constexpr int sizes[] = { 16, 22, 24, 32, 48 };

// The size Xfce's, LXQt's and Plasma's panels draw an item at by default.
inline constexpr int panelSize = 22;

// The sizes a count's icon goes out at on a screen of that pixel ratio:
// the panel's size, and its multiple on a high-density screen. Hosts scale
// what they get; Xfce takes the largest, so more sizes would only cost every
// update and blur its picture.
QList<int> countSizes(qreal pixelRatio);

// A size x size image of the asset alone.
QImage plain(int size);

// A size x size image of the asset with text drawn in, as large as fits.
QImage render(const QString& text, int size);

// The same with a count in its compact form.
QImage render(qint64 count, int size);

// The count drawn in, at each size the host asks for when it asks.
QIcon icon(qint64 count);

} // namespace PanelIcon
