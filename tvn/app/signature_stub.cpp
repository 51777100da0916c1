// The resident signature stub on interrupt 5: through it, programs run from the DOS command line
// find TVN and mark the drives whose directories they changed.
#include "tvn/app/signature_stub.h"

#include <cstring>

#include "tvn/app/program.h"

namespace tvn {

// Builds a small block of bytes in the program's data segment, points the Print Screen vector at
// it and can take it out again. Those bytes are the shared state: the bound handler and the
// removal both read the previous vector from them, and the drive change flags lie among them.
// Installation has to come first, because the flag functions work from the address it stores.
void install_signature_stub(Program& p) {
  pc::Memory& mem = p.m.memory();
  SignatureStub& stub = p.interrupts.stub;
  stub.address = pc::FarPtr{p.m.data_segment(), kStubOffset};
  stub.previous = dos_get_vector(p, kPrintScreenVector);
  uint8_t* s = mem.at(stub.address);
  std::memset(s, 0, kStubSize);
  std::memcpy(s, kStubShortJump.data(), kStubShortJump.size());
  uint8_t* sig = s + kStubSignatureOffset;
  std::memcpy(sig, kStubSignatureOpen.data(), kStubSignatureOpen.size());
  std::memcpy(sig + 2, kStubSignature, kStubSignatureTextLength);
  std::memcpy(sig + 2 + kStubSignatureTextLength, kStubSignatureClose.data(),
              kStubSignatureClose.size());
  s[kStubFarJumpOffset] = kFarJump;
  // Offset first, then segment, as x86 keeps a far pointer in memory; the handler and
  // remove_signature_stub read both words back from these places.
  pc::store16(s + kStubPreviousVector, stub.previous.off);
  pc::store16(s + kStubPreviousVector + 2, stub.previous.seg);
  std::memcpy(s + kStubMarkOffset, kStubMark.data(), kStubMark.size());
  MachinePort& m = p.m;
  const pc::FarPtr at = stub.address;
  // Print Screen goes straight on to the handler the stub holds.
  m.bind_native(at, [&m, at](pc::Regs& r) {
    const uint8_t* code = m.memory().at(at);
    const pc::FarPtr previous{pc::load16(code + kStubPreviousVector + 2),
                              pc::load16(code + kStubPreviousVector)};
    // A block that named itself as the previous handler would call itself without end.
    if (previous == at) return;
    const pc::FarPtr mine = m.memory().vector(kPrintScreenVector);
    // call_interrupt takes a vector number, so the vector has to name the previous handler while
    // it runs; afterwards the value found before goes back.
    m.memory().set_vector(kPrintScreenVector, previous);
    m.call_interrupt(kPrintScreenVector, r);
    m.memory().set_vector(kPrintScreenVector, mine);
  });
  dos_set_vector(p, kPrintScreenVector, at);
  stub.installed = true;
}

void remove_signature_stub(Program& p) {
  SignatureStub& stub = p.interrupts.stub;
  if (!stub.installed) return;
  const uint8_t* s = p.m.memory().at(stub.address);
  // What goes back is the address now in the block's bytes, not the copy in stub.previous.
  dos_set_vector(
      p, kPrintScreenVector,
      pc::FarPtr{pc::load16(s + kStubPreviousVector + 2), pc::load16(s + kStubPreviousVector)});
  p.m.unbind_native(stub.address);
  stub.installed = false;
}

void clear_drive_change_flags(Program& p) {
  std::memset(p.m.memory().at(p.interrupts.stub.address) + kStubDriveFlags, 0, kStubDriveFlagCount);
}

bool drive_change_flag(Program& p, int drive) {
  // Drives count from 0 with one byte each, and any value but 0 means changed. The index is not
  // checked here.
  return p.m.memory().at(p.interrupts.stub.address)[kStubDriveFlags + drive] != 0;
}

}  // namespace tvn
