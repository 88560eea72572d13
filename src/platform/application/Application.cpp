#include "platform/application/Application.h"

#include <QCoreApplication>

namespace {

// Without a widget layer there is nothing to show, only a loop to end.
class WindowlessApplication final : public Application {
public:
    QList<QObject*> windows() const override { return {}; }
    void activate() override { }
    void orderFrontStandardAboutPanel() override { }
    void terminate() override { QCoreApplication::quit(); }
};

Application* swapped = nullptr;

} // namespace

Application& Application::shared()
{
    static WindowlessApplication windowless;
    return swapped ? *swapped : windowless;
}

bool Application::hasSettingsLink() const
{
    return true;
}

void Application::setShared(Application* application)
{
    swapped = application;
}
