// A value that moves to a new target in a straight line over a set number of
// samples, then rests exactly on it. [audio thread] No allocation.
#pragma once

namespace ferrowind {

class LinearRamp {
public:
    explicit LinearRamp(double value) : value_(value), start_(value), target_(value) {}

    // Rest on 'value' at once.
    void jumpTo(double value) {
        value_ = start_ = target_ = value;
        remaining_ = 0;
    }

    // Head for 'target' over 'frames' samples (at least 1) from the value
    // reached so far. Heading for the target already set changes nothing.
    void aimAt(double target, int frames) {
        if (target == target_) return;
        start_ = value_;
        target_ = target;
        length_ = frames > 0 ? frames : 1;
        inverseLength_ = 1.0 / length_;
        remaining_ = length_;
    }

    // True while the value rests on 'value' and will for the next samples.
    bool restsOn(double value) const { return remaining_ == 0 && value_ == value; }

    // The next 'count' values, one a sample, into 'out'; the last step lands
    // on the target exactly.
    void fill(double* out, int count) {
        for (int i = 0; i < count; ++i) {
            if (remaining_ > 0) {
                --remaining_;
                value_ = remaining_ == 0 ? target_
                                         : target_ + (start_ - target_) * (remaining_ * inverseLength_);
            }
            out[i] = value_;
        }
    }

private:
    double value_, start_, target_;
    int length_ = 1, remaining_ = 0;
    double inverseLength_ = 1.0;
};

}  // namespace ferrowind
