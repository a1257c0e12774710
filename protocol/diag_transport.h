#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/arbitration_id.h"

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

// Broadcasts of the diagnostics side (device type 0, manufacturer 4).
constexpr uint32_t kDiscoveryRequestId = 0x0004F93F;
constexpr uint32_t kReportRequestId = 0x0004F9FF;
constexpr uint32_t kRepollRequestId = 0x0004F9BF;
constexpr uint32_t kSlotOfferId = 0x0004F87F;
constexpr uint32_t kSlotConfirmId = 0x0004F8FF;

// The discovery request's payload, sent as a single frame on kDiscoveryRequestId.
constexpr uint8_t kDiscoveryRequest[] = {0x3E, 0x00};

constexpr uint32_t DiagId(uint32_t deviceTypeBits, uint32_t apiPart, uint32_t deviceNumber) {
    return arbid::MakeId((deviceTypeBits & arbid::kDeviceTypeMask) | arbid::kManufacturerBits, apiPart, deviceNumber);
}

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
