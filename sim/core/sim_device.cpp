/*
 * Gives a simulated device its default behaviour, which subclasses override. Elapsed time goes to
 * the scheduler, and each status frame it reports due is filled by BuildStatusFrame and leaves
 * through Send and the sink. Physics values live in a map by name. The config image is plain
 * bytes, empty until an identity is attached.
 */
#include "sim/core/sim_device.h"

#include "protocol/error_codes.h"

namespace zorv::aldrith::sim {

SimDevice::SimDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink)
    : deviceNumber_(deviceNumber), familyBase_(familyBase), sink_(sink) {}

int SimDevice::OnFrameFromRobot(uint32_t, const uint8_t*, uint8_t) { return error::kOk; }

void SimDevice::OnRobotEnableFrame(const uint8_t*, uint8_t) {}

void SimDevice::OnDeliveredFrame(uint32_t, const uint8_t*, uint8_t) {}

void SimDevice::Update(int elapsedMs) {
    scheduler_.Advance(elapsedMs, [this](uint32_t apiPart) {
        // Zeroed for each frame, so payload bytes a builder leaves alone go out as 0.
        uint8_t data[kMaxPayload] = {};
        uint8_t len = 0;
        if (BuildStatusFrame(apiPart, data, len)) Send(apiPart, data, len);
    });
}

int SimDevice::SetPhysicsInput(const std::string& name, double value) {
    physics_.insert_or_assign(name, value);
    return error::kOk;
}

int SimDevice::GetPhysicsValue(const std::string& name, double& value) {
    const auto found = physics_.find(name);
    // An unknown name leaves the caller's value untouched.
    if (found == physics_.end()) return error::kInvalidParam;
    value = found->second;
    return error::kOk;
}

void SimDevice::AppendSubscribedIds(std::vector<uint32_t>&) const {}

void SimDevice::Send(uint32_t apiPart, const uint8_t* data, uint8_t len) {
    sink_.Send(ArbId(apiPart), data, len > kMaxPayload ? kMaxPayload : len);
}

bool SimDevice::BuildStatusFrame(uint32_t, uint8_t (&)[kMaxPayload], uint8_t&) { return false; }

void SimDevice::AttachDiagIdentity(const DiagIdentity& identity) {
    identity_ = &identity;
    // Replaces the whole image, so anything written before the identity was attached is lost.
    RestoreFactoryConfigImage();
}

SimDevice::DiagProfile SimDevice::DiagnosticProfile() const {
    if (identity_ == nullptr) return DiagProfile{};
    return DiagProfile{identity_->productCode, identity_->productName, identity_->queryFeatures,
                       identity_->readBackDiffOffset};
}

std::vector<uint8_t> SimDevice::ReadConfigImage() const { return configImage_; }

bool SimDevice::WriteConfigImage(std::span<const uint8_t> image) {
    StoreConfigImage(image);
    return true;
}

void SimDevice::FactoryDefault() { RestoreFactoryConfigImage(); }

void SimDevice::RestoreFactoryConfigImage() {
    // Cleared before the identity check, so a device without an identity ends with an empty image,
    // not a stale one.
    configImage_.clear();
    if (identity_ == nullptr) return;
    const ConfigImageLayout& layout = identity_->imageLayout;
    configImage_.assign(layout.sizeBytes, 0);
    WriteImageWord(configImage_, 0, layout.formatWord);
}

}  // namespace zorv::aldrith::sim
