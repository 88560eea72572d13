#include "ui/Alert.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QPixmap>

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

int runMessageBox(const Alert& alert)
{
    QMessageBox box;
    box.setIcon(iconFor(alert.style));
    box.setWindowTitle(alert.windowTitle);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    const QPixmap accessory(alert.accessoryImage);
    if (!alert.accessoryImage.isEmpty() && !accessory.isNull())
        box.setIconPixmap(accessory.scaled(alert.accessoryWidth, alert.accessoryHeight,
            Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QList<QAbstractButton*> added;
    const auto& buttons = alert.buttons();
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i].title, roleFor(buttons[i].role, i == 0));
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

Alert::Presenter& presenter()
{
    static Alert::Presenter current;
    return current;
}

} // namespace

void Alert::addButton(const QString& title, Role role)
{
    m_buttons.append(Button { title, role });
}

int Alert::runModal() const
{
    const Presenter& present = presenter();
    return present ? present(*this) : runMessageBox(*this);
}

void Alert::setPresenter(Presenter newPresenter)
{
    presenter() = std::move(newPresenter);
}
