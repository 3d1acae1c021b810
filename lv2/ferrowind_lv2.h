// One instance of the LV2 plug-in: a thin map from the LV2 calls onto the signal
// core, as the VST 2.4 object is. One instance owns its SignalCore, the
// host's port pointers and a fixed scratch block; nothing is shared between
// instances and nothing calls the host.
//
// Threads, in the LV2 specification's classes: the constructor, activate and
// the destructor belong to the instantiation class ([control thread]);
// connectPort and run to the audio class ([audio thread]), which allocates,
// locks and makes system calls never.
#pragma once

#include <cstdint>

#include "core/level_meter.h"
#include "core/signal_core.h"
#include "lv2/ports.h"

namespace ferrowind::lv2 {

class Instance {
public:
    // [control thread] Parameters 0.5, both channels cleared, the left noise
    // word and then the right one seeded from two consecutive rand() draws:
    // the VST object's start. The rate is kept as the host gave it; the core
    // takes any rate, a zero or absurd one included.
    explicit Instance(double sampleRate);

    // [audio thread] Any port, at any time, also between runs; null marks the
    // port unconnected. Inputs and outputs may share a buffer. Indices beyond
    // the last port are ignored.
    void connectPort(std::uint32_t port, void* data);

    // [control thread] Clears both channels' filter and clipper state and
    // keeps the noise words, so a restarted stream does not ring with the old
    // one; the first activation after construction therefore changes nothing.
    void activate();

    // [audio thread] Reads each connected control port once, limited as the
    // VST setParameter limits (NaN as 0, outside 0..1 to the nearer end), and
    // processes the frames through the core's float block operation: for the
    // same seeds, values, rate and blocks the output equals the VST
    // processReplacing bit for bit. An unconnected input is silence and an
    // unconnected output is computed and dropped, through the scratch block in
    // pieces whose result equals one call. run(0) changes nothing.
    // Measures the levels of every block, in and out (the plug-in cannot
    // know whether an editor shows them), and writes each connected meter
    // port's value (ports.h).
    void run(std::uint32_t frames);

    // Frames per piece when a port is unconnected.
    static constexpr std::int32_t kScratchFrames = 256;

private:
    void readControls();
    void writeMeters(std::uint32_t frames);

    SignalCore core_;
    double sampleRate_;
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
    const float* controls_[kFirstMeter - kFirstControl] = {};
    float* meterPorts_[kMeterCount] = {};
    // The levels: measured since the last window ended, and last written.
    LevelMeter meter_;
    std::uint64_t windowFrames_ = 0;
    const double windowLength_;    // frames
    const double peakFallPerFrame_;  // dB
    float meters_[kMeterCount] = {kMeterFloor, kMeterFloor, kMeterFloor, kMeterFloor};
    float silence_[kScratchFrames] = {};  // never written
    float discard_[2][kScratchFrames] = {};
};

}  // namespace ferrowind::lv2
