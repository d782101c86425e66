/*
 * Each Took call adds one step to the current window, and a full window moves the cycle from
 * Measure to Try to Hold and back to Measure.
 */
#include "core/SharingChoice.h"

#include <algorithm>

void SharingChoice::StartWindow(Phase phase) {
    phase_ = phase;
    time_ = Duration{0};
    steps_ = 0;
}

void SharingChoice::Restart() {
    StartWindow(Phase::Measure);
}

void SharingChoice::Took(Duration time) {
    time_ += time;
    ++steps_;
    switch (phase_) {
    case Phase::Hold:
        if (time_ >= hold_) StartWindow(Phase::Measure);
        return;
    case Phase::Measure:
        if (!WindowFull()) return;
        measuredTime_ = time_;
        measuredSteps_ = steps_;
        // Flipping here makes the next window time the other mode.
        shared_ = !shared_;
        StartWindow(Phase::Try);
        return;
    case Phase::Try:
        // Comparing the cross-multiplied products ranks time per step without dividing: 30 ms over
        // 10 steps beats 40 ms over 10.
        if (!WindowFull()) return;
        // Time per step of the tried mode against the mode it stands in for.
        if (time_.count() * measuredSteps_ < measuredTime_.count() * steps_) {
            hold_ = ShortestHold;
        } else {
            shared_ = !shared_;
            // A loss brings back the measured mode and doubles its hold: 100, 200, 400 ms and so
            // on, up to 2000.
            hold_ = std::min(hold_ * 2, LongestHold);
        }
        StartWindow(Phase::Hold);
        return;
    }
}
