#include "support/FixedHostName.h"

FixedHostName::FixedHostName(std::optional<QString> name)
    : m_name(std::move(name))
{
}
