// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs body as name/1 and name/3650 (the records already in the store: one,
// and ten years of days), 9 repetitions each, and prints the ratio of the two
// medians at the end: work that must not grow with the store shows ~1.
using StoreSizeBody = std::function<void(benchmark::State&, int storedRecords)>;
int runAtStoreSizes(int argc, char* argv[], const std::string& name, const StoreSizeBody& body);
// The same for several bodies, each with its own ratio.
int runAtStoreSizes(
    int argc, char* argv[], const std::vector<std::pair<std::string, StoreSizeBody>>& bodies);
