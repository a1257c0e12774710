/*
 * Turns a device number and names, or a full arbitration ID, into a motor-controller object that
 * the caller owns. The model name is classified first, because the result decides both the family
 * base of the ID and the constructor's flags. The ID route recovers number and family, then goes
 * through the name route with a fixed model name that classifies to the same family.
 */
#include "lowlevel/mot_controller_factory.h"

#include <string>

#include "platform/string_util.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

MotControllerKind ClassifyMotControllerModel(const std::string& model) {
    const std::string lower = string_util::toLower(model);
    // The flags are independent, so a name containing both words sets both.
    return MotControllerKind{lower.find("pellan") != std::string::npos, lower.find("zd") != std::string::npos};
}

uint32_t MotControllerBaseArbId(int deviceNumber, bool isPellan) {
    return protocol::arbid::MakeId(isPellan ? kPellanFamilyBase : kMotControllerFamilyBase, 0,
                                              static_cast<uint32_t>(deviceNumber));
}

std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerLowLevel(int deviceNumber, const char* model,
                                                                              const char* canbus,
                                                                              std::recursive_mutex* operationMutex) {
    std::string modelCopy;
    std::string busCopy;
    string_util::safe_strcopy(modelCopy, model);
    string_util::safe_strcopy(busCopy, canbus);
    // Uses the shortened copy, so text beyond the cut cannot influence the model.
    const MotControllerKind kind = ClassifyMotControllerModel(modelCopy);
    return std::make_unique<MotControllerWithBuffer_LowLevel>(MotControllerBaseArbId(deviceNumber, kind.isPellan),
                                                              kind.zdKind, kind.isPellan, modelCopy, busCopy,
                                                              operationMutex);
}

std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerLowLevelFromArbId(int arbId,
                                                                                       std::recursive_mutex* operationMutex) {
    const uint32_t id = static_cast<uint32_t>(arbId);
    // All family bits must be present; a partial overlap does not count.
    const bool isPellan = (id & kPellanFamilyBase) == kPellanFamilyBase;
    return CreateMotControllerLowLevel(static_cast<int>(protocol::arbid::DeviceNumber(id)),
                                       isPellan ? "Pellan TVK" : "Morvo QRK", "", operationMutex);
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
