/*
 * Builds buffered motor-controller objects either from a device number with model and bus names,
 * or from an arbitration ID that is first reduced to such a number and name, so both ways end in
 * the same construction.
 */
#include "lowlevel/mot_controller_with_buffer_factory.h"

#include <string>

#include "lowlevel/mot_controller_factory.h"
#include "platform/string_util.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerWithBuffer(int deviceNumber, const char* model,
                                                                                const char* canbus) {
    std::string modelCopy;
    std::string busCopy;
    string_util::safe_strcopy(modelCopy, model);
    string_util::safe_strcopy(busCopy, canbus);
    const MotControllerKind kind = ClassifyMotControllerModel(modelCopy);
    return std::make_unique<MotControllerWithBuffer_LowLevel>(MotControllerBaseArbId(deviceNumber, kind.isPellan),
                                                              kind.zdKind, kind.isPellan, modelCopy, busCopy);
}

std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerWithBufferFromArbId(int arbId) {
    const uint32_t id = static_cast<uint32_t>(arbId);
    // The masked value must equal the whole base: an ID that shares just some of the family bits
    // counts as the brushed model.
    const bool isPellan = (id & kPellanFamilyBase) == kPellanFamilyBase;
    // Only the device-number bits go on; the family is carried by the model name, which is
    // classified again there.
    return CreateMotControllerWithBuffer(static_cast<int>(id & zorv::aldrith::lowlevel::kDeviceNumberMask),
                                         isPellan ? "Pellan TVK" : "Morvo QRK", "");
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
