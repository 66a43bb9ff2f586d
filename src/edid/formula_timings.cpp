#include "edid/formula_timings.h"

#include <algorithm>
#include <cmath>

namespace edid {
namespace {

constexpr double kCellGranularity = 8;       // pixels
constexpr double kMinVsyncBackPorchUs = 550;
constexpr double kGtfMinPorchLines = 1;
constexpr double kCvtMinPorchLines = 3;
constexpr double kCvtMinBackPorchLines = 6;
constexpr double kCvtClockStepMhz = 0.25;
constexpr double kCvtMinDutyPercent = 20;
// The blanking curve both formulas share by default: C' = 30 %, M' = 300 %/kHz.
constexpr double kCurveC = 30;
constexpr double kCurveM = 300;

double duty_cycle(double h_period_us) { return kCurveC - kCurveM * h_period_us / 1000.0; }

// Horizontal blanking in whole character cells on either side of the picture.
double blanking(double active, double duty, bool rounded) {
    const double cells = active * duty / (100.0 - duty) / (2 * kCellGranularity);
    return (rounded ? std::round(cells) : std::floor(cells)) * 2 * kCellGranularity;
}

unsigned cvt_vsync_lines(CvtAspect a) {
    switch (a) {
        case CvtAspect::r4_3: return 4;
        case CvtAspect::r16_9: return 5;
        case CvtAspect::r16_10: return 6;
        case CvtAspect::r5_4:
        case CvtAspect::r15_9: return 7;
        case CvtAspect::other: break;
    }
    return 10;
}

}  // namespace

FormulaTiming gtf_timing(unsigned width, unsigned height, double refresh_hz) {
    FormulaTiming t;
    if (width == 0 || height == 0 || refresh_hz <= 0) return t;
    const double active = std::round(width / kCellGranularity) * kCellGranularity;
    const double lines = height;
    const double period_estimate = (1.0 / refresh_hz - kMinVsyncBackPorchUs / 1e6) / (lines + kGtfMinPorchLines) * 1e6;
    const double sync_and_back_porch = std::round(kMinVsyncBackPorchUs / period_estimate);
    const double total_lines = lines + sync_and_back_porch + kGtfMinPorchLines;
    const double rate_estimate = 1.0 / period_estimate / total_lines * 1e6;
    const double period = period_estimate / (refresh_hz / rate_estimate);
    const double total = active + blanking(active, duty_cycle(period), true);
    t.h_freq_hz = 1e6 / period;
    t.clock_khz = total / period * 1000.0;
    t.refresh_hz = t.h_freq_hz / total_lines;
    return t;
}

FormulaTiming cvt_timing(unsigned width, unsigned height, double refresh_hz, CvtAspect aspect) {
    FormulaTiming t;
    if (width == 0 || height == 0 || refresh_hz <= 0) return t;
    const double active = std::floor(width / kCellGranularity) * kCellGranularity;
    const double lines = height;
    const double period_estimate = (1.0 / refresh_hz - kMinVsyncBackPorchUs / 1e6) / (lines + kCvtMinPorchLines) * 1e6;
    double sync_and_back_porch = std::floor(kMinVsyncBackPorchUs / period_estimate) + 1;
    sync_and_back_porch = std::max(sync_and_back_porch, cvt_vsync_lines(aspect) + kCvtMinBackPorchLines);
    const double total_lines = lines + sync_and_back_porch + kCvtMinPorchLines;
    const double duty = std::max(duty_cycle(period_estimate), kCvtMinDutyPercent);
    const double total = active + blanking(active, duty, false);
    const double clock_mhz = kCvtClockStepMhz * std::floor(total / period_estimate / kCvtClockStepMhz);
    t.clock_khz = clock_mhz * 1000.0;
    t.h_freq_hz = clock_mhz * 1e6 / total;
    t.refresh_hz = t.h_freq_hz / total_lines;
    return t;
}

}  // namespace edid
