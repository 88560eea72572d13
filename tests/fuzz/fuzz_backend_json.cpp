// SPDX-License-Identifier: GPL-3.0-or-later
// backend.json: a file the user places; what is accepted has a project id
// that is one path segment.
#include "cloud/backend/BackendConfiguration.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReadResult<BackendOptions> parsed = BackendConfiguration::parse(input);
    const std::optional<BackendOptions>& options = parsed.toOptional();
    if (options
        && (options->projectId.contains(u'/') || options->projectId.contains(u'?')
            || options->projectId == QStringLiteral("..")))
        std::abort();
    if (!options && (!parsed.isFailed() || parsed.error().isEmpty()))
        std::abort();
    return 0;
}
