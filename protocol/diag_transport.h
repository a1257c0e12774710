#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

// The diagnostic side of the bus, shared by the diagnostics backend and the simulated devices: the
// arbitration IDs of the diagnostic channels, the multi-frame transport's frame types, and the op
// codes of transport requests with the codes of their replies.
namespace zorv::aldrith::protocol::diag {

// Every diagnostic channel belongs to manufacturer 4 (arbid::kManufacturerBits).
// API parts (bits 6-15, already shifted) of the channels a device talks on.
constexpr uint32_t kSlotRequestPart = 0xF800;    // class 0x3E index 0: a device asks for a slot
constexpr uint32_t kSlotTakePart = 0xF880;       // class 0x3E index 2: a device takes the offered slot
constexpr uint32_t kTpRequestPart = 0xF900;      // class 0x3E index 4: requests to a device on its slot
constexpr uint32_t kTpReplyPart = 0xF940;        // class 0x3E index 5: its replies
constexpr uint32_t kReportPart = 0xF9C0;         // class 0x3E index 7: inventory report
constexpr uint32_t kDiscoveryReplyPart = 0xFC40; // class 0x3F index 1: discovery reply on the real number
constexpr uint32_t kTpRealRequestPart = 0xFC00;   // class 0x3F index 0: requests to a device on its real number
constexpr uint32_t kTpRoutedReplyPart = 0xF440;   // class 0x3D index 1: replies routed through the real number
constexpr uint32_t kTpSlotReplyPart = 0xF040;     // class 0x3C index 1: replies routed through a slot

// The API classes of the diagnostic channels (class bits only), each with its own index 0.
constexpr uint32_t kSlotRoutedClassPart = 0xF000;  // class 0x3C: a device's replies routed through a slot
constexpr uint32_t kRoutedClassPart = 0xF400;      // class 0x3D: replies routed through the real number
constexpr uint32_t kDynamicClassPart = 0xF800;     // class 0x3E: a device on a dynamic slot
constexpr uint32_t kRealClassPart = 0xFC00;        // class 0x3F: a device on its real number

// Broadcasts of the diagnostics side (device type 0, manufacturer 4).
constexpr uint32_t kDiscoveryRequestId = 0x0004F93F;
constexpr uint32_t kReportRequestId = 0x0004F9FF;
constexpr uint32_t kRepollRequestId = 0x0004F9BF;
constexpr uint32_t kSlotOfferId = 0x0004F87F;
constexpr uint32_t kSlotConfirmId = 0x0004F8FF;
// The server's version, announced to the devices before each discovery.
constexpr uint32_t kServerAnnounceId = 0x000402BF;
// The discovery session's primary receive ID, the discovery reply of device 0 of the power panel's
// type; the replies themselves come on any device's real-number channel (kTpAnyReplyBits).
constexpr uint32_t kDiscoveryPrimaryRxId =
    arbid::MakeId(FamilyRow(DeviceFamilyId::kPowerPanel).FamilyBase(), kDiscoveryReplyPart, 0);
// Any bit of these in a frame's ID lets it into a session that accepts any reply.
constexpr uint32_t kTpAnyReplyBits = arbid::kManufacturerBits | kRealClassPart;

// The diagnostic classes 0x3C-0x3F: the API parts whose top four bits are those of class 0x3C.
constexpr uint32_t kDiagnosticClassesMask = arbid::ApiPrefixMask(4);
constexpr bool InDiagnosticClasses(uint32_t id) { return (id & kDiagnosticClassesMask) == kSlotRoutedClassPart; }

// What the diagnostics side hears: every manufacturer-4 frame of API classes 0x3C-0x3F, any device.
constexpr uint32_t kTransportStreamId = arbid::kManufacturerBits | kSlotRoutedClassPart;
constexpr uint32_t kTransportStreamMask = arbid::kManufacturerMask | kDiagnosticClassesMask;

// The self-test's status-frame filters: one device (type, manufacturer and number) with the top bits
// of the API part of its frames: API classes 0-15 (2 bits), classes 4-7 (4 bits, from kClass4), or
// four indices of one class (8 bits); or every API part.
namespace status_stream {
inline constexpr uint32_t kAnyApi = arbid::kDeviceMask;
inline constexpr uint32_t kClasses0To15 = arbid::DeviceAndApiPrefixMask(2);
inline constexpr uint32_t kClasses4To7 = arbid::DeviceAndApiPrefixMask(4);
inline constexpr uint32_t kFourIndicesOfAClass = arbid::DeviceAndApiPrefixMask(8);
inline constexpr uint32_t kClass4 = arbid::ApiClassPart(4);
}  // namespace status_stream

// The inventory's stream: every frame of the slot class 0x3E, any device.
constexpr uint32_t kInventoryStreamId = arbid::kManufacturerBits | kDynamicClassPart;
constexpr uint32_t kInventoryStreamMask = arbid::kManufacturerMask | arbid::kApiClassMask;
// The inventory's frames among them, by manufacturer, class and index, whatever the device: a slot
// request (indices 0 and 1), a slot take (indices 2 and 3), and an inventory report (index 7 of
// class 0x3E, or of its twin class 0x3F: bit 10 is left out).
constexpr uint32_t kSlotFrameMask = arbid::kManufacturerMask | arbid::kApiClassMask | arbid::ApiIndexPart(0xE);
constexpr uint32_t kSlotRequestFrames = arbid::kManufacturerBits | kSlotRequestPart;
constexpr uint32_t kSlotTakeFrames = arbid::kManufacturerBits | kSlotTakePart;
constexpr uint32_t kReportFrameMask = arbid::kManufacturerMask | (arbid::kApiMask & ~arbid::ApiClassPart(1));
constexpr uint32_t kReportFrames = arbid::kManufacturerBits | kReportPart;

// The discovery request's payload, sent as a single frame on kDiscoveryRequestId.
constexpr uint8_t kDiscoveryRequest[] = {0x3E, 0x00};

constexpr uint32_t DiagId(uint32_t deviceTypeBits, uint32_t apiPart, uint32_t deviceNumber) {
    return arbid::MakeId((deviceTypeBits & arbid::kDeviceTypeMask) | arbid::kManufacturerBits, apiPart, deviceNumber);
}

// The IDs of a transport session to one device, from its channel base (the device's ID word on its
// real number or on a dynamic slot). Requests leave on index 0 of the base's class and replies come
// on index 1; on a dynamic slot (class 0x3E) they use indices 4 and 5. The secondary receive ID is
// the request index of device number 63 under device type 0: where a device that lost its number
// answers.
struct TpChannelIds {
    uint32_t tx;
    uint32_t primaryRx;
    uint32_t secondaryRx;
};
inline constexpr uint32_t kTpRequestIndex = 0;
inline constexpr uint32_t kTpReplyIndex = 1;
inline constexpr uint32_t kTpSlotRequestIndex = 4;
inline constexpr uint32_t kTpSlotReplyIndex = 5;
inline constexpr uint32_t kTpSecondaryDeviceNumber = arbid::kDeviceNumberMask;
constexpr TpChannelIds TpChannelIdsOf(uint32_t base) {
    const bool onSlot = (base & arbid::kApiClassMask) == kDynamicClassPart;
    const uint32_t request = arbid::ApiIndexPart(onSlot ? kTpSlotRequestIndex : kTpRequestIndex);
    const uint32_t reply = arbid::ApiIndexPart(onSlot ? kTpSlotReplyIndex : kTpReplyIndex);
    const uint32_t channel = base & ~arbid::kApiIndexMask;
    const uint32_t secondaryKeeps =
        ~(arbid::kDeviceTypeMask | arbid::kManufacturerBits | arbid::kApiIndexMask | arbid::kDeviceNumberMask);
    return {channel | request, channel | reply,
            (base & secondaryKeeps) | arbid::kManufacturerBits | request | kTpSecondaryDeviceNumber};
}
// The secondary receive ID of a session to any device on its real number.
constexpr uint32_t kRealNumberSecondaryRxId = DiagId(0, kRealClassPart, kTpSecondaryDeviceNumber);

// Multi-frame transport: every frame is 8 bytes, padded with kTpPad; the high nibble of byte 0 is
// the frame type.
constexpr uint8_t kTpPad = 0xAA;
constexpr int kTpFrameLength = 8;
constexpr int kTpSingleFrameMax = 7;      // a received single frame carries at most 7 bytes
constexpr int kTpSendSingleFrameMax = 6;  // this side sends single frames of at most 6 bytes
constexpr int kTpFirstFrameData = 6;
constexpr int kTpConsecutiveFrameData = 7;
constexpr uint16_t kTpMaxMessageLength = 4095;  // the first frame's 12-bit length field
enum TpFrameType : uint8_t {
    kTpSingleFrame = 0x0,
    kTpFirstFrame = 0x1,
    kTpConsecutiveFrame = 0x2,
    kTpFlowControl = 0x3,
};

// The header of a transport frame. Byte 0: frame type in the high nibble, and in the low nibble the
// length of a single frame, the top four bits of a first frame's 12-bit length, the sequence number
// of a consecutive frame or the status of a flow control. A first frame carries the low eight length
// bits in byte 1; a flow control carries its block size in byte 1 and separation time in byte 2. The
// sessions of both sides read and write headers only through these.
constexpr int kTpSingleHeaderLength = 1;       // single and consecutive frames
constexpr int kTpFirstHeaderLength = 2;
constexpr uint8_t kTpFlowContinue = 0x0;
constexpr uint8_t kTpFlowWait = 0x1;

constexpr uint8_t TpType(const uint8_t* frame) { return static_cast<uint8_t>(frame[0] >> 4); }
constexpr uint8_t TpLowNibble(const uint8_t* frame) { return static_cast<uint8_t>(frame[0] & 0x0F); }
// The whole message length a first frame announces (needs two bytes).
constexpr uint16_t TpFirstFrameLength(const uint8_t* frame) {
    return static_cast<uint16_t>((TpLowNibble(frame) << 8) | frame[1]);
}
constexpr uint8_t TpFlowBlockSize(const uint8_t* frame) { return frame[1]; }
constexpr uint8_t TpFlowSeparationTime(const uint8_t* frame) { return frame[2]; }

constexpr uint8_t TpHeaderByte(TpFrameType type, uint32_t low) {
    return static_cast<uint8_t>((type << 4) | (low & 0x0F));
}
constexpr uint8_t TpSingleHeader(size_t length) { return TpHeaderByte(kTpSingleFrame, static_cast<uint32_t>(length)); }
constexpr uint8_t TpConsecutiveHeader(uint8_t sequence) { return TpHeaderByte(kTpConsecutiveFrame, sequence); }
// The two header bytes of a first frame announcing `length` (at most kTpMaxMessageLength) bytes.
constexpr void WriteTpFirstHeader(uint8_t* frame, size_t length) {
    frame[0] = TpHeaderByte(kTpFirstFrame, static_cast<uint32_t>(length >> 8));
    frame[1] = static_cast<uint8_t>(length & 0xFF);
}
// The three bytes of a flow control frame.
constexpr void WriteTpFlowControl(uint8_t* frame, uint8_t status, uint8_t blockSize, uint8_t separationTime) {
    frame[0] = TpHeaderByte(kTpFlowControl, status);
    frame[1] = blockSize;
    frame[2] = separationTime;
}
constexpr int kTpFlowControlLength = 3;

// Request op codes: the first payload byte of a transport request.
enum DiagOp : uint8_t {
    kOpDeviceInfo = 0xB0,
    kOpFlashWrite = 0xB1,
    kOpAppStatus = 0xB5,
    kOpErase = 0xB7,
    kOpLeaveBootloader = 0xB8,
    kOpEnterBootloader = 0xB9,
    kOpQuery = 0xBB,
    kOpSetId = 0xBD,
    kOpConfigRead = 0xC3,
    kOpConfigWrite = 0xC4,
    kOpConfigCommand = 0xC5,
    kOpSetName = 0xC7,
    kOpGetName = 0xC8,
    kOpUpload = 0xCC,
    kOpUploadEnd = 0xCD,
};

// Argument byte of kOpConfigCommand.
enum ConfigCommandArg : uint8_t {
    kConfigCommandBlink = 0x00,
    kConfigCommandFactoryDefault = 0x01,
    kConfigCommandRead = 0x02,
};

// The byte 0 of a second SetId request that confirms the pending number.
constexpr uint8_t kSetIdConfirm = 0x02;

// Reply codes: the first byte of a transport reply.
enum DiagReply : uint8_t {
    kReplyConfigData = 0x03,
    kReplyConfigWritten = 0x04,
    kReplyConfigCommand = 0x05,
    kReplyNameSet = 0x07,
    kReplyName = 0x08,
    kReply0A = 0x0A,
    kReplyUpload = 0x0C,
    kReplyUploadEnd = 0x0D,
    kReply0F = 0x0F,
    kReplyDiscovery = 0x7E,
    kReplyDeviceInfo = 0xF0,
    kReplyFlashWrite = 0xF1,
    kReplyAppStatus = 0xF5,
    kReplyErase = 0xF7,
    kReplyLeaveBootloader = 0xF8,
    kReplyEnterBootloader = 0xF9,
    kReplyQuery = 0xFB,
    kReplySetId = 0xFD,
};

// Length of the device-information reply (0xF0 and its 95 data bytes).
constexpr int kDeviceInfoReplyLength = 96;

}  // namespace zorv::aldrith::protocol::diag
