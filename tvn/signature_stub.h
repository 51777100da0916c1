// Layout of the resident signature stub (148 bytes in TVN's data segment).
#pragma once

#include <cstdint>

namespace tvn {

constexpr uint8_t kPrintScreenVector = 0x05;
constexpr uint16_t kStubOffset = 0x0100;  // its fixed place in the data segment
constexpr int kStubSize = 148;
constexpr char kStubSignature[] = "BRANMOR";  // between 55h AAh and AAh 55h, offsets 2 to 12
constexpr int kStubSignatureOffset = 2;
constexpr int kStubPreviousVector = 14;  // offset word, then segment word
constexpr int kStubDriveFlags = 20;      // byte 20 + n for drive n
constexpr int kStubDriveFlagCount = 128;

}  // namespace tvn
