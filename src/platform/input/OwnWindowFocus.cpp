// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/OwnWindowFocus.h"

#include <QGuiApplication>

namespace OwnWindowFocus {
namespace {

std::function<bool()>& predicate()
{
    static std::function<bool()> instance;
    return instance;
}

} // namespace

bool hasFocus()
{
    if (const auto& custom = predicate())
        return custom();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && QGuiApplication::focusWindow() != nullptr;
}

void setPredicate(std::function<bool()> custom)
{
    predicate() = std::move(custom);
}

} // namespace OwnWindowFocus
