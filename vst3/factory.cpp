/*
 * Answers the host's questions about the module and its one class, and builds instances of that
 * class. pluginFactory hands out the static factory; the host reads the class records, then passes
 * the class identifier to createInstance. The three record calls share describeClass, so their
 * common fields are filled from the same constants.
 */
#include "vst3/factory.h"

#include <new>

#include "vst3/ferrowind_vst3.h"
#include "vst3/identity.h"
#include "vst3/text.h"

namespace ferrowind::vst3 {
namespace {

Factory theFactory;

// The fields every generation of class record shares.
template <class Info>
void describeClass(Info& info) {
    copyUid(kClassId, info.cid);
    info.cardinality = kManyInstances;
    copyText(info.category, kCategory);
    copyText(info.name, kName);
}

template <class Info>
void describeClassMore(Info& info) {
    // Serves PClassInfo2 and PClassInfoW alike: their fields share names, though some texts differ
    // in character width.
    describeClass(info);
    info.classFlags = 0;  // one object, never split between processes
    copyText(info.subCategories, kSubCategories);
    copyText(info.vendor, kVendor);
    copyText(info.version, kClassVersion);
    copyText(info.sdkVersion, kSdkVersion);
}

}  // namespace

IPluginFactory* pluginFactory() {
    // The count starts at 0, as nobody owns the static object until this hands out a reference.
    theFactory.addRef();
    return &theFactory;
}

tresult PLUGIN_API Factory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    // IPluginFactory3 extends the earlier interfaces in a single line, so one pointer answers for
    // all four identifiers.
    if (!sameUid(iid, FUnknown::kIid) && !sameUid(iid, IPluginFactory::kIid) && !sameUid(iid, IPluginFactory2::kIid) &&
        !sameUid(iid, IPluginFactory3::kIid))
        return kNoInterface;
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Factory::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

// Never below 0: a host that releases once too often finds the factory
// still there.
uint32 PLUGIN_API Factory::release() {
    uint32 count = references_.load(std::memory_order_relaxed);
    // A failed exchange reloads count, so 0 is tested again on each turn; a plain subtraction at 0
    // would wrap to 4294967295. Relaxed order is enough, as nothing is freed.
    while (count > 0 && !references_.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
    return count > 0 ? count - 1 : 0;
}

tresult PLUGIN_API Factory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    copyText(info->vendor, kVendor);
    copyText(info->url, kUrl);
    copyText(info->email, kEmail);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

int32 PLUGIN_API Factory::countClasses() { return 1; }

tresult PLUGIN_API Factory::getClassInfo(int32 index, PClassInfo* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClass(*info);
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClassMore(*info);
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClassMore(*info);
    return kResultOk;
}

tresult PLUGIN_API Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    // Both identifiers are 16 raw bytes despite their string type, so a zero byte inside does not
    // end them.
    if (!sameUid(cid, kClassId)) return kNoInterface;
    Component* plugin = new (std::nothrow) Component();
    if (plugin == nullptr) return kOutOfMemory;
    const tresult answer = plugin->queryInterface(iid, obj);
    plugin->release();  // the query holds the caller's reference, or nothing does
    return answer;
}

tresult PLUGIN_API Factory::setHostContext(FUnknown*) { return kResultOk; }

}  // namespace ferrowind::vst3
