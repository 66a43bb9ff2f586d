#pragma once
// The report's chart: a bar an hour of its units, split into first-try passes, rework passes
// and failed, on a scale of round steps; over them the first-pass yield as a line on a scale
// of its own (0-100 %); both axes titled.
#include <string>
#include <vector>

#include "records/records.h"

std::string report_chart(const std::vector<records::ReportCounts>& hours, const std::string& zone);

// The round step (1, 2 or 5 times a power of ten) that divides 0..most into at most `steps`.
long long round_step(long long most, int steps);
