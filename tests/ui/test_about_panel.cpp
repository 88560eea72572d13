// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ApplicationProperties.h"
#include "ui/AboutPanel.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

using namespace Qt::StringLiterals;

// Asks for the about panel twice, finds the single message box among the top-level windows and
// compares it with the bundled application properties.
class TestAboutPanel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsNameVersionIconAndCreditsFromResources()
    {
        AboutPanel::show();
        AboutPanel::show(); // a second request brings the same panel forward
        QList<QMessageBox*> panels;
        // The panel is reached through the application's windows, and hidden boxes are passed
        // over.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                panels << box;
        }
        QCOMPARE(panels.size(), 1);
        const auto& properties = ApplicationProperties::bundled();
        QCOMPARE(panels.first()->windowTitle(), u"About Tallyra"_s);
        QVERIFY(panels.first()->text().contains(properties.name));
        QVERIFY(
            panels.first()->text().contains(u"Version "_s + QString::fromLatin1(TALLYRA_VERSION)));
        QVERIFY(panels.first()->informativeText().contains(properties.credits));
        // Each text contains the empty string, so the check above means something only when the
        // credits are not empty.
        QVERIFY(!properties.credits.isEmpty());
        QVERIFY(!panels.first()->iconPixmap().isNull());
        // Leaves no window open behind the test.
        panels.first()->close();
    }
};

QTEST_MAIN(TestAboutPanel)
#include "test_about_panel.moc"
