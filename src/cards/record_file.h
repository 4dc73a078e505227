// A file of 294-byte records: an RAII, move-only descriptor with pread/pwrite loops that survive
// EINTR and short transfers, and a read-ahead block kept coherent with every write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "cards/system_calls.h"

namespace tf {

// A failing file operation. what() is the message the user sees ("Disk full", "Permission
// denied", ...); detail() says which file and what was being done, for the line after it.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// The user-facing message for an operating-system error number.
std::string fileErrorMessage(int errorNumber);

// The number of records in a file of `length` bytes: divided by 294 and rounded to the nearest
// whole number, a half to even.
std::uint64_t recordCountOfLength(std::uint64_t length);

// Which letters, A to Z, start a company (after its leading blanks) in each stretch of the file,
// recorded during one walk down the whole file so that walks for other letters skip the stretches
// without theirs. One mask of 26 bits per read-ahead block, or per group of blocks in a file too
// large for 4 MB of masks. It holds for one View All only: nothing may be written meanwhile.
class LetterMasks {
 public:
  // True once a walk has reached the first card with the masks recording.
  bool complete() const { return complete_; }
  std::size_t bytes() const { return masks_.size() * sizeof(std::uint32_t); }

 private:
  friend class RecordFile;
  static constexpr std::size_t kMostMasks = (std::size_t{4} << 20) / sizeof(std::uint32_t) - 1;
  // Makes the masks, all empty, for a file of `length` bytes.
  void start(off_t length, std::size_t blockBytes);
  // Adds the letters of `mask` to the stretch that holds `offset`.
  void add(off_t offset, std::uint32_t mask);
  // The start of the stretch that holds `offset` when no company there begins with the letter of
  // `bit`; -1 when one may.
  off_t stretchWithout(off_t offset, std::uint32_t bit) const;
  std::vector<std::uint32_t> masks_;
  off_t groupBytes_ = 0;
  bool complete_ = false;
};

class ReadAheadThread;

class RecordFile {
 public:
  // Reads and buffered writes go through blocks of this many records: 131,712 bytes, a whole
  // number of records, so no record straddles two blocks. A block this size stays in the
  // processor's cache while the kernel copies into it; blocks of half a megabyte and more were
  // copied several times slower.
  static constexpr std::size_t kBlockRecords = 448;
  static constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;
  // A scan down the file has the stretch below it read ahead in pieces of at most this many
  // bytes, the nearest first, each from its start up.
  static constexpr off_t kReadAheadPiece = off_t{16} << 20;

  RecordFile() = default;
  // Opens the named file for reading and writing, creating it empty when missing.
  static RecordFile open(const std::filesystem::path& path, const SystemCalls& calls = realSystemCalls());
  // Creates the named file new and empty, replacing a stale file of that name, never following a
  // symbolic link.
  static RecordFile createFresh(const std::filesystem::path& path,
                                const SystemCalls& calls = realSystemCalls());

  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  const SystemCalls& calls() const { return *calls_; }

  // The length in bytes divided by 294, rounded to the nearest whole number, a half to even.
  std::int32_t recordCount();
  // The length of the file in bytes, records held back included.
  off_t length();
  // Cuts (or extends with zeros) the file to `length` bytes.
  void truncate(off_t length);
  // Reads record n (from 1); bytes past the end of the file read as 0.
  CardRecord read(std::int32_t n);
  // The same, into a card the caller holds (cardBuffer): no temporary on the scans' path.
  void read(std::int32_t n, CardRecord& card);
  // Finds the card of the highest number at or below n whose company, after its leading blanks,
  // begins with `letter` (a lower-case first letter counts as its capital; a company of blanks
  // only begins with a blank), testing that byte where it lies in the read-ahead block. Only that
  // card is decoded into `card`, its company stripped of its leading blanks. Returns its number,
  // 0 when there is none. With `masks`, the first walk down to card 1 records them and later
  // walks skip what they rule out.
  std::int32_t findByLetter(std::int32_t n, char letter, CardRecord& card, LetterMasks* masks = nullptr);
  // Reads `count` whole records from record `first` into `bytes`; bytes past the end read as 0.
  void readRecords(std::int64_t first, std::size_t count, std::uint8_t* bytes);
  // Writes `count` whole records from record `first`.
  void writeRecords(std::int64_t first, const std::uint8_t* bytes, std::size_t count);
  // Writes record n whole; n one past the last record extends the file by one record.
  void write(std::int32_t n, const CardRecord& card);
  // Writes only the first 4 bytes of record n: the sequence.
  void writeSequence(std::int32_t n, std::int32_t sequence);
  // Writes the record after the last one read or written on this file (record 1 after opening).
  // Such records are held back and written a block at a time; every other operation writes them
  // out first.
  void writeNext(const CardRecord& card);
  // Writes out the records held back by writeNext.
  void flush();
  // Makes everything written so far durable (fsync).
  void sync();
  // Makes the data written so far durable, with the length but not the times (fdatasync).
  void syncData();
  // Takes an exclusive lock on the file without waiting; false when another open file holds one.
  // The lock lasts as long as this descriptor, whatever the file is later named.
  bool tryLock();
  // Gives the file a new name in one atomic step, replacing any file of that name. `shownName`
  // names the file in error messages from then on (the new name unless told otherwise).
  void renameTo(const std::filesystem::path& newPath, const std::filesystem::path& shownName = {});
  void close();

 private:
  RecordFile(int fd, std::filesystem::path path, const SystemCalls& calls);
  const std::uint8_t* recordBytes(std::int32_t n);
  void loadBlock(off_t blockStart, std::int32_t n, ReadAheadThread* ahead = nullptr);
  void readAheadBelow(off_t blockStart);
  void noteLetters(LetterMasks& masks);
  bool matchInBlock(std::int32_t& n, off_t blockStart, char letter) const;
  void patchBlock(off_t offset, const std::uint8_t* bytes, std::size_t count);
  void readAt(off_t offset, std::uint8_t* buffer, std::size_t count, std::int32_t n);
  void writeAt(off_t offset, const std::uint8_t* buffer, std::size_t count, std::int32_t n);
  [[noreturn]] void fail(int errorNumber, const std::string& doing) const;
  void release() noexcept;

  int fd_ = -1;
  std::filesystem::path path_;
  const SystemCalls* calls_ = &realSystemCalls();
  std::int32_t lastRecord_ = 0;
  // Read-ahead: one aligned block of records, patched by every write that overlaps it. Bytes
  // past the end of the file are held as 0, as they read.
  std::vector<std::uint8_t> block_;
  off_t blockOffset_ = -1;
  // Records given to writeNext and not yet written: pendingBytes_ bytes from pendingOffset_.
  std::vector<std::uint8_t> pending_;
  std::size_t pendingBytes_ = 0;
  off_t pendingOffset_ = 0;
  // The block loaded last, to tell a walk down the file; and the lowest offset the kernel has
  // been asked to read ahead from for it, since its own read-ahead only helps walks up.
  off_t lastLoaded_ = -1;
  off_t askedFrom_ = -1;
};

// Throws the FileError for an operating-system error number met while `doing` something to the
// named file.
[[noreturn]] void throwFileError(int errorNumber, const std::filesystem::path& path,
                                 const std::string& doing);

}  // namespace tf
