// Layout of the resident signature stub (148 bytes in TVN's data segment) that interrupt 5
// points at while TVN runs. Programs run from the DOS command line (tvnflag) find it through the
// vector, recognise it by its signature and set the drive change flags of the drives they
// changed; TVN lays it out and reads the flags.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace tvn {

constexpr uint8_t kPrintScreenVector = 0x05;
constexpr uint16_t kStubOffset = 0x0100;  // its fixed place in the data segment
constexpr int kStubSize = 148;

// Offset 0: a short jump over the signature to the far jump at offset 13.
constexpr std::array<uint8_t, 2> kStubShortJump = {0xEB, 0x0B};
// Offsets 2 to 12: 55h AAh "BRANMOR" AAh 55h.
constexpr int kStubSignatureOffset = 2;
constexpr std::array<uint8_t, 2> kStubSignatureOpen = {0x55, 0xAA};
constexpr char kStubSignature[] = "BRANMOR";
constexpr int kStubSignatureTextLength = 7;
constexpr std::array<uint8_t, 2> kStubSignatureClose = {0xAA, 0x55};
constexpr int kStubSignatureLength = 2 + kStubSignatureTextLength + 2;
// Offset 13: a far jump to the previous interrupt 5 handler, whose vector follows.
constexpr int kStubFarJumpOffset = 13;
constexpr uint8_t kFarJump = 0xEA;
constexpr int kStubPreviousVector = 14;  // offset word, then segment word
constexpr int kStubMarkOffset = 18;
constexpr std::array<uint8_t, 2> kStubMark = {0xFF, 0x01};
constexpr int kStubDriveFlags = 20;  // byte 20 + n for drive n (A = 0)
constexpr int kStubDriveFlagCount = 128;
constexpr int kStubUsedDriveFlags = 26;

// Do the bytes at `stub` carry the signature?
inline bool holds_stub_signature(const uint8_t* stub) {
  const uint8_t* s = stub + kStubSignatureOffset;
  return s[0] == kStubSignatureOpen[0] && s[1] == kStubSignatureOpen[1] &&
         std::memcmp(s + 2, kStubSignature, kStubSignatureTextLength) == 0 &&
         s[2 + kStubSignatureTextLength] == kStubSignatureClose[0] &&
         s[3 + kStubSignatureTextLength] == kStubSignatureClose[1];
}

}  // namespace tvn
