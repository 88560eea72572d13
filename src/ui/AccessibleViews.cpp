// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibleViews.h"

#include "ui/RecordRows.h"
#include "ui/RecordRowsAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Qt calls makeFor() with a class name whenever it needs an accessible interface. A null answer
// passes the question on, so the record rows and plain top-level widgets are the two cases
// answered here.
QAccessibleInterface* makeFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == "RecordRows"_L1)
        return new RecordRowsAccessible(static_cast<RecordRows*>(widget));
    if (className == "QWidget"_L1 && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

namespace AccessibleViews {

void install()
{
    // The static's initialiser runs once, so later calls register no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&makeFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleViews
