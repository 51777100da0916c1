// DOS's data layouts, each named once: the offset of every field with its width and unit beside
// it (BYTE 8 bits, WORD 16 bits, DWORD 32 bits, all little-endian: pc/base/bytes.h; a far
// pointer is a DWORD of offset, then segment).
#pragma once

#include <cstdint>

namespace pc {

// The attribute byte of a directory entry, a search and a File entry.
namespace attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolume = 0x08;  // the volume label
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
}  // namespace attr

// The program segment prefix: the 256 bytes before a program's code.
namespace psp {
constexpr int kInt20 = 0x00;         // 2 BYTES: CD 20, INT 20h
constexpr int kTopOfMemory = 0x02;   // WORD: segment just past the program's memory block
constexpr int kEnvironment = 0x2C;   // WORD: segment of the environment block
constexpr int kTail = 0x80;          // BYTE: length of the command tail, its text follows
constexpr int kTailText = 0x81;      // up to 127 BYTES: the tail's text, ended by CR (0Dh)
constexpr int kLastTailByte = 0xFF;  // the last byte the tail may use
constexpr int kBytes = 0x100;
constexpr uint16_t kParagraphs = kBytes / 16;
constexpr int kMaxTail = 126;  // characters of the tail's text
}  // namespace psp

// The execute parameter block of 4B00h.
namespace exec_block {
constexpr int kEnvironment = 0;  // WORD: environment segment, 0 for the parent's
constexpr int kTail = 2;         // far pointer: the command tail (length, text, CR)
constexpr int kFirstFcb = 6;     // far pointer
constexpr int kSecondFcb = 10;   // far pointer
constexpr int kSize = 14;
constexpr int kMaxTail = psp::kMaxTail;
}  // namespace exec_block

// A file control block: the fields 29h fills in, and its size.
namespace fcb {
constexpr int kDrive = 0;      // BYTE: 0 the default drive, 1 = A
constexpr int kName = 1;       // 8 BYTES: blank padded
constexpr int kExtension = 9;  // 3 BYTES: blank padded
constexpr int kSize = 37;
// The mode bits of 29h (AL).
constexpr uint8_t kParseSkipSeparators = 0x01;  // leading separators skipped
constexpr uint8_t kParseKeepDrive = 0x02;       // the drive byte kept when no drive is given
constexpr uint8_t kParseKeepName = 0x04;        // the name kept when none is given
constexpr uint8_t kParseKeepExtension = 0x08;   // the extension kept when none is given
}  // namespace fcb

// The 43-byte record of find first and next in the disk transfer area.
namespace dta {
constexpr int kReserved = 0;    // 21 BYTES: the state of the search
constexpr int kAttribute = 21;  // BYTE: attr bits
constexpr int kTime = 22;       // WORD: DOS time (pc/base/dos_time.h)
constexpr int kDate = 24;       // WORD: DOS date
constexpr int kSize = 26;       // DWORD: bytes
constexpr int kName = 30;       // 13 BYTES: "NAME.EXT" and NUL
}  // namespace dta
constexpr int kDtaSize = 43;

// The record 7303h (extended free space) fills at ES:DI, CX its room. Counts are of the drive
// as it stands, without the classic call's 16-bit limits.
namespace ext_free {
constexpr int kSize = 0x00;               // WORD: bytes of the record returned
constexpr int kVersion = 0x02;            // WORD: 0
constexpr int kSectorsPerCluster = 0x04;  // DWORD: sectors
constexpr int kBytesPerSector = 0x08;     // DWORD: bytes
constexpr int kFreeClusters = 0x0C;       // DWORD: clusters
constexpr int kTotalClusters = 0x10;      // DWORD: clusters
constexpr int kFreeSectors = 0x14;        // DWORD: physical sectors free
constexpr int kTotalSectors = 0x18;       // DWORD: physical sectors
constexpr int kFreeUnits = 0x1C;          // DWORD: allocation units free
constexpr int kTotalUnits = 0x20;         // DWORD: allocation units
constexpr int kReserved = 0x24;           // 8 BYTES: 0
constexpr int kBytes = 0x2C;
}  // namespace ext_free

// A 32-byte directory entry of a FAT volume, as it lies in a directory sector.
namespace dirent {
constexpr int kName = 0;           // 11 BYTES: 8 name + 3 extension, blank padded
constexpr int kAttr = 11;          // BYTE: attr bits
constexpr int kCase = 12;          // BYTE: lower-case flags written by other systems
constexpr int kCreateTenths = 13;  // BYTE: tenths of seconds of the creation time
constexpr int kCreateTime = 14;    // WORD: DOS time
constexpr int kCreateDate = 16;    // WORD: DOS date
constexpr int kAccessDate = 18;    // WORD: DOS date
constexpr int kClusterHigh = 20;   // WORD: high word of the start cluster (0 on FAT12/16)
constexpr int kTime = 22;          // WORD: DOS time of the last write
constexpr int kDate = 24;          // WORD: DOS date of the last write
constexpr int kCluster = 26;       // WORD: start cluster, 0 for an empty file
constexpr int kSize = 28;          // DWORD: bytes
constexpr int kBytes = 32;
constexpr int kReservedFrom = kCase;  // 10 BYTES that DOS itself leaves zero (12 to 21)
constexpr int kReservedSize = kTime - kCase;
constexpr uint8_t kEnd = 0x00;       // first name byte: this and every later slot is unused
constexpr uint8_t kDeleted = 0xE5;   // first name byte: a deleted entry
constexpr uint8_t kE5Stand = 0x05;   // first name byte standing for a real E5h
constexpr uint8_t kLongName = 0x0F;  // attribute of a long-name entry
constexpr uint8_t kLongNameMask = 0x3F;
constexpr int kLongChecksum = 13;  // BYTE of a long-name entry: checksum of its short name
constexpr uint8_t kLongOrdinalMask = 0x1F;
constexpr uint8_t kLongLast = 0x40;        // ordinal flag of the last (first stored) long-name part
constexpr uint8_t kLowerBase = 0x08;       // kCase bit: the name part shows in lower case
constexpr uint8_t kLowerExtension = 0x10;  // kCase bit: the extension shows in lower case
}  // namespace dirent

// A long-name entry: 13 UTF-16 characters of the name in three pieces, stored before the short
// entry it belongs to, the part with the highest ordinal first. Its first byte is the ordinal
// (dirent::kLongOrdinalMask, dirent::kLongLast), its attribute dirent::kLongName, its byte
// dirent::kLongChecksum the short name's checksum.
namespace long_entry {
constexpr int kFirst = 1;        // 5 WORDS: characters 1 to 5
constexpr int kType = 12;        // BYTE: 0
constexpr int kSecond = 14;      // 6 WORDS: characters 6 to 11
constexpr int kCluster = 26;     // WORD: 0
constexpr int kThird = 28;       // 2 WORDS: characters 12 and 13
constexpr int kCharacters = 13;  // UTF-16 units per entry
constexpr int kMaxUnits = 255;   // of a whole name
constexpr int kMaxParts = (kMaxUnits + kCharacters - 1) / kCharacters;
constexpr uint16_t kPad = 0xFFFF;  // the units after the name's ending NUL
}  // namespace long_entry

// The drive parameter block of 32h. The fields from kSectorsPerFat on move by one byte from
// DOS 4 on, where the count of sectors per FAT became a word.
namespace dpb {
constexpr int kDrive = 0x00;            // BYTE: 0 = A
constexpr int kUnit = 0x01;             // BYTE: unit within the device driver
constexpr int kBytesPerSector = 0x02;   // WORD: bytes
constexpr int kClusterMask = 0x04;      // BYTE: sectors per cluster - 1
constexpr int kClusterShift = 0x05;     // BYTE: log2 of sectors per cluster
constexpr int kReservedSectors = 0x06;  // WORD: sectors before the first FAT
constexpr int kFatCount = 0x08;         // BYTE: FAT copies
constexpr int kRootEntries = 0x09;      // WORD: entries of the root directory
constexpr int kFirstDataSector = 0x0B;  // WORD: sector of cluster 2
constexpr int kHighestCluster = 0x0D;   // WORD: data clusters + 1
constexpr int kSectorsPerFat = 0x0F;    // BYTE below DOS 4, WORD from DOS 4 on: sectors
// Offsets after kSectorsPerFat in the DOS 2/3 layout; add kLayout4Shift for DOS 4 and later.
constexpr int kFirstRootSector = 0x10;  // WORD: sector
constexpr int kDriverHeader = 0x12;     // far pointer: the device driver's header
constexpr int kMedia = 0x16;            // BYTE: media descriptor
constexpr int kAccessed = 0x17;         // BYTE: 0 once the drive was accessed
constexpr int kNext = 0x18;             // far pointer: the next block, FFFFh:FFFFh at the end
constexpr int kFreeSearchStart = 0x1C;  // WORD: cluster where a free search starts
constexpr int kFreeClusters = 0x1E;     // WORD: clusters, FFFFh when unknown
constexpr int kLayout4Shift = 1;
constexpr uint8_t kFirstLayout4Dos = 4;  // the DOS major version of the longer layout
constexpr uint8_t kMaxByteSectorsPerFat = 0xFF;
constexpr uint16_t kUnknownFree = 0xFFFF;
}  // namespace dpb

// The file allocation table: its width, which DOS decides by the count of data clusters, and
// the values of its entries.
namespace fat {
constexpr uint32_t kMaxFat12Clusters = 4084;  // fewer than 4085 data clusters: FAT12
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint16_t kFirstCluster = 2;  // the number of the first data cluster
constexpr uint16_t kBadCluster12 = 0x0FF7;
constexpr uint16_t kBadCluster16 = 0xFFF7;
constexpr uint16_t kEndOfChain12 = 0x0FF8;  // this value and above: the last cluster of a chain
constexpr uint16_t kEndOfChain16 = 0xFFF8;
}  // namespace fat

// The drive letters A: to Z:.
constexpr int kDriveCount = 26;

// Characters of a path after "X:\" that DOS accepts.
constexpr int kMaxPathAfterRoot = 64;

}  // namespace pc
