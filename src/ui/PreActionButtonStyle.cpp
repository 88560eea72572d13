// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PreActionButtonStyle.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace {

// Copies the whole set each time, because QAction::changed does not say which property changed.
// makeBody runs it once for the starting state and again on each change.
void follow(QAction* body, const QAction* action)
{
    body->setText(action->text());
    body->setIcon(action->icon());
    body->setToolTip(action->toolTip());
    body->setShortcuts(action->shortcuts());
    body->setShortcutContext(action->shortcutContext());
    body->setMenuRole(action->menuRole());
    body->setEnabled(action->isEnabled());
    body->setVisible(action->isVisible());
}

// Puts body where button was, in its layout or its button box.
void replaceInPlace(QAbstractButton* button, QPushButton* body)
{
    QWidget* parent = button->parentWidget();
    if (auto* box = qobject_cast<QDialogButtonBox*>(parent)) {
        // The role must be read while the button is still in the box; after removeButton the box
        // no longer knows it.
        const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
        box->removeButton(button);
        box->addButton(body, role);
    } else if (QLayout* layout = parent ? parent->layout() : nullptr) {
        // replaceWidget hands back the layout item that held the button, and the caller owns it.
        // Deleting that item leaves the button itself alive.
        delete layout->replaceWidget(button, body);
    }
    button->hide();
}

} // namespace

PreActionButtonStyle::PreActionButtonStyle(PreAction preAction)
    : m_preAction(std::make_shared<const PreAction>(std::move(preAction)))
{
}

QAction* PreActionButtonStyle::makeBody(QAction* action, QObject* parent) const
{
    auto* body = new QAction(parent);
    follow(body, action);
    QObject::connect(action, &QAction::changed, body, [body, action] { follow(body, action); });
    QPointer<QAction> styled = action;
    QObject::connect(body, &QAction::triggered, body, [preAction = m_preAction, styled] {
        (*preAction)();
        // The pre-action is free to destroy the styled item, so the pointer is checked only after
        // it returns.
        if (styled)
            styled->trigger();
    });
    return body;
}

QPushButton* PreActionButtonStyle::makeBody(QAbstractButton* button, QWidget* parent) const
{
    auto* body = new QPushButton(button->icon(), button->text(), parent);
    body->setToolTip(button->toolTip());
    body->setEnabled(button->isEnabled());
    QPointer<QAbstractButton> styled = button;
    QObject::connect(body, &QPushButton::clicked, body, [preAction = m_preAction, styled] {
        (*preAction)();
        if (styled)
            styled->click();
    });
    return body;
}

PreActionButtonStyleModifier::PreActionButtonStyleModifier(
    PreActionButtonStyle::PreAction preAction)
    : m_style(std::move(preAction))
{
}

void PreActionButtonStyleModifier::apply(QMenu* content) const
{
    // A copy of the list, so inserting and removing below does not disturb the loop.
    const QList<QAction*> actions = content->actions();
    for (QAction* action : actions) {
        if (action->isSeparator() || action->menu())
            continue;
        content->insertAction(action, m_style.makeBody(action, content));
        content->removeAction(action);
    }
}

void PreActionButtonStyleModifier::apply(QWidget* content) const
{
    const QList<QAbstractButton*> buttons = content->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        QPushButton* body = m_style.makeBody(button, button->parentWidget());
        replaceInPlace(button, body);
        // A child added to a parent that is already visible stays hidden until it is shown.
        body->show();
    }
}
