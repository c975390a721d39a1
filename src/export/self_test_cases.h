// The sample documents of the self-test: every chart kind, both builds, backgrounds, outline and
// shadow, fonts, colours, double columns and style transfer, each under a fixed name that is also
// the base of its picture files. Benchmarks and tests draw the same samples.
#pragma once

#include "model/chart_config.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron::SelfTest {

struct Sample {
    std::string name;
    ChartConfig config;
};

// The samples in their fixed order. The font samples appear only for families this machine has,
// so the list holds 37 to 42 samples; later names keep their numbers either way.
std::vector<Sample> cases();

// The sample of that name, or none.
std::optional<Sample> sample(std::string_view name);

} // namespace kelvaron::SelfTest
