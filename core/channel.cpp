/*
 * Returns one channel's filter and shaper memory to rest.
 */
#include "core/channel.h"

namespace ferrowind {

void clearState(ChannelState& channel) {
    // Idle stages beyond the current stageCount are cleared too, as a higher gain can bring them
    // in later.
    for (auto& stage : channel.sections)
        for (auto& section : stage) section = SectionState{0.0, 0.0};
    for (auto& history : channel.stageHistory) history = ResidueHistory{0.0, 0.0, 0.0, 0.0};
    channel.outputHistory = ResidueHistory{0.0, 0.0, 0.0, 0.0};
}

}  // namespace ferrowind
