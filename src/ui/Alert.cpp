// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Alert.h"

#include "ui/WindowIcon.h"
#include "ui/WindowStacking.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    case Alert::Style::informational:
        break;
    }
    return QMessageBox::Information;
}

QMessageBox::ButtonRole roleFor(Alert::Role role, bool first)
{
    switch (role) {
    case Alert::Role::cancel:
        return QMessageBox::RejectRole;
    case Alert::Role::destructive:
        return QMessageBox::DestructiveRole;
    case Alert::Role::normal:
        break;
    }
    return first ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
}

// The picture goes between the texts and the buttons, at its size.
void addAccessory(QMessageBox& box, const QPixmap& picture)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    if (index < 0)
        return;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    auto* label = new QLabel(&box);
    label->setObjectName(u"accessory"_s);
    label->setPixmap(picture);
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    grid->addWidget(label, row, 0, 1, grid->columnCount(), Qt::AlignCenter);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

int runMessageBox(const Alert& alert)
{
    // Over the window the user acted in, as its dialog: the window manager
    // keeps it above that window even when the window floats. Made on the
    // heap, since that window may be torn down (a quit from the panel) while
    // the alert waits, taking the alert with it.
    QWidget* owner = QApplication::activeWindow();
    WindowIcon::install();
    const QPointer<QMessageBox> box = new QMessageBox(owner);
    // Without one (asked from the panel), or over a window that does not
    // float, it must still not open unseen behind a floating window.
    WindowStacking::keepAboveFloatingWindows(box);
    box->setIcon(iconFor(alert.style));
    box->setWindowTitle(alert.windowTitle);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);

    QList<QAbstractButton*> added;
    const auto& buttons = alert.buttons();
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box->addButton(buttons[i].title, roleFor(buttons[i].role, i == 0));
    if (!added.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
    if (!alert.accessoryImage.isEmpty()) {
        const QPixmap picture = Alert::accessoryPixmap(alert, box->devicePixelRatioF());
        if (!picture.isNull())
            addAccessory(*box, picture);
    }
    // A reader reads the children in the order they were made: the buttons
    // go last, after the informative text and the picture made after them.
    if (auto* buttonBox = box->findChild<QDialogButtonBox*>())
        buttonBox->raise();
    box->exec();
    if (!box)
        return -1;
    const int chosen = int(added.indexOf(box->clickedButton()));
    delete box;
    return chosen;
}

class MessageBoxPresenter final : public Alert::Presenter {
public:
    int present(const Alert& alert) override { return runMessageBox(alert); }
};

Alert::Presenter& messageBoxPresenter()
{
    static MessageBoxPresenter presenter;
    return presenter;
}

} // namespace

QPixmap Alert::accessoryPixmap(const Alert& alert, qreal devicePixelRatio)
{
    // An SVG is drawn at the accessory's size, sharp on any screen.
    if (!QFileInfo::exists(alert.accessoryImage))
        return {};
    const QSize size(alert.accessoryWidth, alert.accessoryHeight);
    QPixmap picture = QIcon(alert.accessoryImage).pixmap(size, devicePixelRatio);
    return picture.isNull() ? QPixmap() : picture;
}

void Alert::addButton(const QString& title, Role role)
{
    m_buttons.append(Button { title, role });
}

int Alert::runModal() const
{
    return Presenter::current().present(*this);
}

ProcessDefault<Alert::Presenter>& Alert::Presenter::processDefault()
{
    static ProcessDefault<Presenter> slot(&messageBoxPresenter);
    return slot;
}
