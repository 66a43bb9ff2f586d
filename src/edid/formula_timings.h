#pragma once
// The timings a standard-timing code names when no DMT mode has its size and rate: VESA's
// GTF with its default curve (EDID up to 1.3, and 1.4 without a CVT range) and CVT with
// standard CRT blanking (EDID 1.4 with a CVT range). Only what the range limits judge is
// computed: the line rate, the pixel clock and the refresh the mode really has.
#include <cstdint>

namespace edid {

struct FormulaTiming {
    double h_freq_hz = 0;
    double clock_khz = 0;
    double refresh_hz = 0;
};

enum class CvtAspect : std::uint8_t { r4_3, r16_9, r16_10, r5_4, r15_9, other };

FormulaTiming gtf_timing(unsigned width, unsigned height, double refresh_hz);
FormulaTiming cvt_timing(unsigned width, unsigned height, double refresh_hz, CvtAspect aspect);

}  // namespace edid
