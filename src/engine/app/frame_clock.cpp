#include "engine/app/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace ek {

float FrameClock::take(double real) {
    real = std::clamp(real, 0.0, 1.0);
    recent_[seen_++ % recent_.size()] = real;
    if (seen_ >= recent_.size()) {
        // The refresh is the median of the last frames; it is taken anew only when it moves
        // by a tenth (another screen), so that jitter never changes it.
        std::array<double, 15> sorted = recent_;
        std::nth_element(sorted.begin(), sorted.begin() + 7, sorted.end());
        const double median = std::max(1.0 / 1000, sorted[7]);
        if (period_ == 0 || std::fabs(median - period_) > 0.1 * period_)
            period_ = std::max(1.0, std::round(median * steps)) / steps;
    }
    const double owed = real + carry_;
    // Until the refresh is known, whole steps of the grid.
    const double unit = period_ > 0 ? period_ : 1 / steps;
    const double n = std::round(owed / unit);
    // A frame that comes early (a screen that does not keep time) takes what it is owed, on
    // the grid, rather than no time at all: everything drawn moves on in every frame.
    const double k = n >= 1 || real <= 0 ? std::round(std::max(0.0, n) * unit * steps)
                                         : std::max(1.0, std::round(owed * steps));
    carry_ = owed - k / steps;
    return static_cast<float>(k) / static_cast<float>(steps);
}

}  // namespace ek
