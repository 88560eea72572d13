// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/loginitem/LoginItemService.h"

#include "platform/loginitem/XdgAutostartLoginItem.h"

namespace {

LoginItemService* swappedIn = nullptr;

} // namespace

LoginItemService& LoginItemService::mainAppService()
{
    if (swappedIn)
        return *swappedIn;
    static XdgAutostartLoginItem builtIn;
    return builtIn;
}

void LoginItemService::setMainAppService(LoginItemService* service)
{
    swappedIn = service;
}
