// SPDX-License-Identifier: GPL-3.0-or-later
// The pre-action runs, and returns, before the styled item's own action, on
// every activation; label and role stay the item's.
#include "ui/PreActionButtonStyle.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks that a pre-action finishes before an item's own action, for menu actions and for buttons.
// makeBody() wraps one action in a new one, and PreActionButtonStyleModifier replaces the entries
// of a whole menu or widget with such bodies. The original stays in use behind its body: it still
// fires its own signal, and later changes to it show in the body. Most checks let both sides
// append to one list and compare the order.
class TestPreActionButtonStyle final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void preActionRunsFirstOnEveryActivation()
    {
        QStringList steps;
        QAction own(u"Settings"_s);
        own.setShortcut(QKeySequence(u"Ctrl+,"_s));
        own.setMenuRole(QAction::PreferencesRole);
        connect(&own, &QAction::triggered, this, [&steps] { steps << u"own"_s; });
        // Declared after own, so it is destroyed first, and any children it has go while own still
        // exists.
        QObject owner;
        const PreActionButtonStyle style([&steps] { steps << u"pre"_s; });
        const PreActionButtonStyle copy = style; // shares the one pre-action
        QAction* body = copy.makeBody(&own, &owner);

        QCOMPARE(body->text(), u"Settings"_s);
        QCOMPARE(body->shortcut(), own.shortcut());
        QCOMPARE(body->menuRole(), QAction::PreferencesRole);
        // Triggered twice to show that the pre-action is not used up by the first activation.
        body->trigger();
        body->trigger();
        QCOMPARE(steps, QStringList({ u"pre"_s, u"own"_s, u"pre"_s, u"own"_s }));

        // Changed after the body was made: text and enabled state must follow, not stay as copied.
        own.setText(u"Preferences"_s);
        own.setEnabled(false);
        QCOMPARE(body->text(), u"Preferences"_s);
        QVERIFY(!body->isEnabled());
    }

    // The window the own action opens does not exist while the pre-action runs.
    void windowOpenedByTheActionComesAfterThePreAction()
    {
        QPointer<QWidget> window;
        // Starts as true, so the test also fails if the pre-action never runs.
        bool existedDuringPreAction = true;
        QAction link(u"Settings"_s);
        connect(&link, &QAction::triggered, this, [&window] {
            window = new QWidget;
            window->setWindowTitle(u"Settings"_s);
        });
        QMenu menu;
        // addAction() does not take ownership; link is declared before the menu and so outlives
        // it.
        menu.addAction(&link);
        PreActionButtonStyleModifier([&] {
            existedDuringPreAction = !window.isNull();
        }).apply(&menu);
        // Still one entry, but a different one: the action is replaced, not joined by a second.
        QCOMPARE(menu.actions().size(), 1);
        QVERIFY(menu.actions().first() != &link);
        menu.actions().first()->trigger();
        QVERIFY(!existedDuringPreAction);
        QVERIFY(window);
        // The window was made without a parent, so the test has to delete it.
        delete window;
    }

    void buttonsKeepTheirRoles_data()
    {
        QTest::addColumn<QDialogButtonBox::ButtonRole>("role");
        QTest::newRow("destructive") << QDialogButtonBox::DestructiveRole;
        QTest::newRow("cancel") << QDialogButtonBox::RejectRole;
        QTest::newRow("accept") << QDialogButtonBox::AcceptRole;
    }

    void buttonsKeepTheirRoles()
    {
        QFETCH(QDialogButtonBox::ButtonRole, role);
        QStringList steps;
        QWidget content;
        auto* layout = new QVBoxLayout(&content);
        auto* box = new QDialogButtonBox;
        layout->addWidget(box);
        QPushButton* own = box->addButton(u"Delete"_s, role);
        connect(own, &QPushButton::clicked, this, [&steps] { steps << u"own"_s; });
        auto* plain = new QPushButton(u"Plain"_s);
        layout->addWidget(plain);
        connect(plain, &QPushButton::clicked, this, [&steps] { steps << u"plain"_s; });

        PreActionButtonStyleModifier([&steps] { steps << u"pre"_s; }).apply(&content);
        // A button's role is kept by the box, not by the button, so the replacement has to be
        // added to the box under the same role.
        QCOMPARE(box->buttons().size(), 1);
        QAbstractButton* body = box->buttons().first();
        QVERIFY(body != own);
        QCOMPARE(body->text(), u"Delete"_s);
        QCOMPARE(box->buttonRole(body), role);
        body->click();
        QCOMPARE(steps, QStringList({ u"pre"_s, u"own"_s }));

        QCOMPARE(layout->indexOf(plain), -1); // replaced in its place
        // The box is item 0 of the layout and the plain button was item 1, so its replacement must
        // be found there.
        auto* plainBody = qobject_cast<QPushButton*>(layout->itemAt(1)->widget());
        QVERIFY(plainBody);
        QCOMPARE(plainBody->text(), u"Plain"_s);
        plainBody->click();
        // The first two steps come from the click on "Delete" and are skipped.
        QCOMPARE(steps.mid(2), QStringList({ u"pre"_s, u"plain"_s }));
    }
};

QTEST_MAIN(TestPreActionButtonStyle)
#include "test_pre_action_button_style.moc"
