// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class QPushButton;
class QWidget;

// Runs a piece of the view's own code just before a button's own action, for
// buttons whose action the view does not control (the settings link). The
// style builds a stand-in for the styled item with the same label and role;
// activating the stand-in runs the pre-action, lets it return, then triggers
// the styled item. Copies share the one pre-action.
class PreActionButtonStyle final {
public:
    using PreAction = std::function<void()>;

    explicit PreActionButtonStyle(PreAction preAction);

    // The stand-in for action: text, icon, tooltip, shortcut, menu role,
    // enabled state and visibility follow it; owned by parent.
    QAction* makeBody(QAction* action, QObject* parent) const;
    // The stand-in for button: text, icon, tooltip and enabled state taken
    // from it, and its role when it sits in a QDialogButtonBox.
    QPushButton* makeBody(QAbstractButton* button, QWidget* parent) const;

private:
    std::shared_ptr<const PreAction> m_preAction;
};

// Applies PreActionButtonStyle to content: every action of a menu, or every
// button inside a widget, is replaced in place by the style's stand-in. The
// styled items stay (hidden) as what the stand-ins trigger.
class PreActionButtonStyleModifier final {
public:
    explicit PreActionButtonStyleModifier(PreActionButtonStyle::PreAction preAction);

    void apply(QMenu* content) const;
    void apply(QWidget* content) const;

private:
    PreActionButtonStyle m_style;
};
