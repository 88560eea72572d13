#pragma once

#include <QtGlobal>

class QIcon;
class QImage;
class QString;

// The panel item's picture: the "MenubarIcon" asset with today's count drawn
// over it, for panels that show an icon but no text.
namespace PanelIcon {

// A count as the label shows it: plain decimal, no grouping ("%lld").
QString countText(qint64 count);

// The pixel sizes panels ask for.
inline constexpr int sizes[] = { 16, 22, 24, 32, 48 };

// A size x size image of the icon with count drawn in.
QImage render(qint64 count, int size);

// The same at each of sizes.
QIcon icon(qint64 count);

} // namespace PanelIcon
