// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

// Makes instance the process default of one service for the guard's lifetime,
// then puts back whatever was the default before.
template <typename T> class ReplacedDefault final {
public:
    ReplacedDefault(ProcessDefault<T>& slot, T& instance)
        : m_slot(slot)
        , m_previous(slot.replacement())
    {
        m_slot.replace(&instance);
    }
    ~ReplacedDefault() { m_slot.replace(m_previous); }
    Q_DISABLE_COPY_MOVE(ReplacedDefault)

private:
    ProcessDefault<T>& m_slot;
    T* m_previous;
};
