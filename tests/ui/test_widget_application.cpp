// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's widget application is the built-in application while it lives.
#include "support/FakeApplication.h"
#include "ui/WidgetApplication.h"

#include <QWidget>
#include <QtTest>

#include <optional>

class TestWidgetApplication final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isTheBuiltInApplicationWhileItLives()
    {
        QWidget window;
        window.show();
        QVERIFY(Application::current().windows().isEmpty());

        std::optional<WidgetApplication> shell;
        shell.emplace();
        QCOMPARE(&Application::current(), &*shell);
        QVERIFY(Application::current().windows().contains(&window));
        {
            // A test's own application still goes first.
            const FakeApplication fake;
            QCOMPARE(&Application::current(), &fake);
        }
        QCOMPARE(&Application::current(), &*shell);

        shell.reset();
        QVERIFY(Application::current().windows().isEmpty());
    }
};

QTEST_MAIN(TestWidgetApplication)
#include "test_widget_application.moc"
