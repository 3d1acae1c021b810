// The host's side of the interface, as small as the tests need: a memory
// stream with the ways real host streams misbehave, the parameter changes of
// one process call, and a host context. All of them live on the test's stack
// or in its fixtures; their reference counts are not used.
#pragma once

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/vst3/audio_processor.h"
#include "platform/vst3/stream.h"

namespace ferrowind::testing {

// Answers queryInterface for its own interfaces only.
template <class... Interfaces>
class HostObject : public Interfaces... {
public:
    vst3::tresult PLUGIN_API queryInterface(const vst3::TUID iid, void** obj) override {
        *obj = nullptr;
        if (vst3::sameUid(iid, vst3::FUnknown::kIid)) {
            *obj = static_cast<vst3::FUnknown*>(static_cast<First*>(this));
            return vst3::kResultOk;
        }
        ((*obj == nullptr && vst3::sameUid(iid, Interfaces::kIid) ? (*obj = static_cast<Interfaces*>(this)) : nullptr),
         ...);
        return *obj != nullptr ? vst3::kResultOk : vst3::kNoInterface;
    }
    vst3::uint32 PLUGIN_API addRef() override { return 1; }
    vst3::uint32 PLUGIN_API release() override { return 1; }

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
};

// A byte stream in memory. By default it behaves like a host's memory
// stream; the options make it hand over bytes in small pieces, fail, or lie
// about its counts.
class MemoryStream final : public HostObject<vst3::IBStream, vst3::ISizeableStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> contents) : bytes(std::move(contents)) {}

    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    int pieceSize = 0;             // > 0: at most this many bytes per call
    bool failReads = false;        // read answers kInternalError
    bool failWrites = false;       // write answers kInternalError
    bool leaveCountsAlone = false; // succeeds without setting the count
    int overReport = 0;            // adds this much to each count it reports
    int reads = 0, writes = 0;

    vst3::tresult PLUGIN_API read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override {
        ++reads;
        if (failReads || numBytes < 0) return vst3::kInternalError;
        std::size_t n = std::min<std::size_t>(std::size_t(numBytes), bytes.size() - std::min(position, bytes.size()));
        if (pieceSize > 0) n = std::min<std::size_t>(n, std::size_t(pieceSize));
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead != nullptr && !leaveCountsAlone) *numBytesRead = vst3::int32(n) + overReport;
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override {
        ++writes;
        if (failWrites || numBytes < 0) return vst3::kInternalError;
        std::size_t n = std::size_t(numBytes);
        if (pieceSize > 0) n = std::min<std::size_t>(n, std::size_t(pieceSize));
        if (bytes.size() < position + n) bytes.resize(position + n);
        if (n > 0) std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        if (numBytesWritten != nullptr && !leaveCountsAlone) *numBytesWritten = vst3::int32(n) + overReport;
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override {
        const vst3::int64 base = mode == kIBSeekSet   ? 0
                                 : mode == kIBSeekCur ? vst3::int64(position)
                                                      : vst3::int64(bytes.size());
        if (base + pos < 0) return vst3::kInvalidArgument;
        position = std::size_t(base + pos);
        if (result != nullptr) *result = vst3::int64(position);
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API tell(vst3::int64* pos) override {
        if (pos == nullptr) return vst3::kInvalidArgument;
        *pos = vst3::int64(position);
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API getStreamSize(vst3::int64* size) override {
        *size = vst3::int64(bytes.size());
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API setStreamSize(vst3::int64 size) override {
        bytes.resize(std::size_t(size));
        return vst3::kResultOk;
    }
};

// One parameter's points in a block.
class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
    explicit ParamValueQueue(vst3::ParamID parameter = 0) : id(parameter) { points.reserve(64); }

    vst3::ParamID id;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
    bool failPoints = false;  // getPoint answers kInvalidArgument

    vst3::ParamID PLUGIN_API getParameterId() override { return id; }
    vst3::int32 PLUGIN_API getPointCount() override { return vst3::int32(points.size()); }
    vst3::tresult PLUGIN_API getPoint(vst3::int32 index, vst3::int32* sampleOffset, vst3::ParamValue* value) override {
        if (failPoints || index < 0 || std::size_t(index) >= points.size()) return vst3::kInvalidArgument;
        *sampleOffset = points[std::size_t(index)].first;
        *value = points[std::size_t(index)].second;
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32* index) override {
        if (points.size() == points.capacity()) return vst3::kOutOfMemory;  // never allocates once made
        points.emplace_back(sampleOffset, value);
        if (index != nullptr) *index = vst3::int32(points.size() - 1);
        return vst3::kResultOk;
    }
};

// The changes of one process call: queues in the order they were added.
// Queues are made up front, so filling and reading them allocates nothing.
class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
    explicit ParameterChanges(std::size_t capacity = 64) { queues.reserve(capacity); }

    std::vector<ParamValueQueue> queues;

    // Adds a point to the parameter's queue, the last one made for it.
    void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value) {
        vst3::int32 index = 0;
        addParameterData(&id, &index)->addPoint(offset, value, &index);
    }
    // A further queue for the parameter, even where one exists.
    ParamValueQueue& addQueue(vst3::ParamID id) {
        queues.emplace_back(id);
        return queues.back();
    }
    void clear() { queues.clear(); }

    vst3::int32 PLUGIN_API getParameterCount() override { return vst3::int32(queues.size()); }
    vst3::IParamValueQueue* PLUGIN_API getParameterData(vst3::int32 index) override {
        return index >= 0 && std::size_t(index) < queues.size() ? &queues[std::size_t(index)] : nullptr;
    }
    vst3::IParamValueQueue* PLUGIN_API addParameterData(const vst3::ParamID* id, vst3::int32* index) override {
        for (std::size_t i = queues.size(); i-- > 0;)
            if (queues[i].id == *id) {
                *index = vst3::int32(i);
                return &queues[i];
            }
        if (queues.size() == queues.capacity()) return nullptr;
        *index = vst3::int32(queues.size());
        return &addQueue(*id);
    }
};

// What a host passes to initialize; the plug-in needs nothing of it.
class HostContext final : public HostObject<vst3::FUnknown> {};

}  // namespace ferrowind::testing
