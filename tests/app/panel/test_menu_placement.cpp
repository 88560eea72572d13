// SPDX-License-Identifier: GPL-3.0-or-later
// Where the menu opens for a click, on a 1280 x 800 screen with a 40 px panel
// along one edge (or none).
#include "app/panel/MenuPlacement.h"

#include <QtTest>

// Gives MenuPlacement::topLeft() a 200 x 300 menu, a click and the free part of the screen, and
// compares the corner it returns. The rows differ in the edge the free area leaves out, so a click
// on the panel itself lies outside that area. Besides the exact corner, the whole menu must fit
// inside the area, which checks the expected values too.
class TestMenuPlacement final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensInsideTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("topLeft");
        const QRect bottomPanel(0, 0, 1280, 760);
        const QRect topPanel(0, 40, 1280, 760);
        const QRect leftPanel(40, 0, 1240, 800);
        const QRect none(0, 0, 1280, 800);
        // x turns back and y is held: 1200 + 200 passes the right edge, so the menu ends at the
        // click (1200 - 199 = 1001), and 760 - 300 = 460 is the lowest top that fits.
        QTest::newRow("bottom panel: above it, not over it")
            << bottomPanel << QPoint(1200, 780) << QPoint(1001, 460);
        QTest::newRow("bottom panel, left end")
            << bottomPanel << QPoint(10, 790) << QPoint(10, 460);
        QTest::newRow("top panel: below it") << topPanel << QPoint(600, 20) << QPoint(600, 40);
        QTest::newRow("left panel: beside it") << leftPanel << QPoint(20, 500) << QPoint(40, 500);
        QTest::newRow("no panel: at the click") << none << QPoint(100, 100) << QPoint(100, 100);
        QTest::newRow("no panel, near the bottom right: back from the click")
            << none << QPoint(1270, 790) << QPoint(1071, 491);
    }

    void opensInsideTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, click);
        QFETCH(QPoint, topLeft);
        const QSize menu(200, 300);
        const QPoint placed = MenuPlacement::topLeft(menu, click, available);
        QCOMPARE(placed, topLeft);
        QVERIFY(available.contains(QRect(placed, menu)));
    }
};

QTEST_APPLESS_MAIN(TestMenuPlacement)
#include "test_menu_placement.moc"
