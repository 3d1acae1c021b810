/*
 * Builds a scope's elements in a local list, so a creator that throws leaves mElements unchanged.
 */
#include "platform/coreaudio/au_scope.h"

void AUScope::Initialize(AUElementCreator* creator, UInt32 count) {
    std::vector<std::unique_ptr<AUElement>> elements;
    elements.reserve(count);
    for (UInt32 i = 0; i < count; ++i) elements.emplace_back(creator->CreateElement(mScope, i));
    mElements = std::move(elements);
}
