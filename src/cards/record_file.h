// A file of 294-byte records: a descriptor on the system-call seam, whole reads and writes of
// records, and a read-ahead block kept coherent with every write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "cards/read_ahead.h"
#include "os/file_error.h"
#include "os/system_calls.h"

namespace tf {

class RecordFile {
 public:
  // Reads and buffered writes go through blocks of this many records: 131,712 bytes, a whole
  // number of records, so no record straddles two blocks. A block this size stays in the
  // processor's cache while the kernel copies into it; blocks of half a megabyte and more were
  // copied several times slower.
  static constexpr std::size_t kBlockRecords = 448;
  static constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;

  RecordFile() = default;
  // A record file over a descriptor already open for reading and writing, named `path` in
  // error messages.
  RecordFile(Descriptor fd, std::filesystem::path path);
  // Opens the named file for reading and writing, creating it empty when missing.
  static RecordFile open(const std::filesystem::path& path, const SystemCalls& calls = realSystemCalls());
  // Creates the named file new and empty, replacing a stale file of that name, never following a
  // symbolic link.
  static RecordFile createFresh(const std::filesystem::path& path,
                                const SystemCalls& calls = realSystemCalls());

  RecordFile(RecordFile&& other) noexcept;
  // Closes this file first, as its destructor would.
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  bool isOpen() const { return fd_.isOpen(); }
  int descriptor() const { return fd_.get(); }
  const Descriptor& fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  const SystemCalls& calls() const { return fd_.calls(); }

  // The byte where record n (from 1) begins.
  static off_t offsetOf(std::int32_t n) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(kRecordSize);
  }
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
  // The 294 bytes of record n where they lie in the read-ahead block, which holds the records of
  // its kBlockBytes-aligned stretch (bytes past the end as 0): the block is read in when another is
  // held, with `thread` reading ahead of a walk down the file when the walk has one. For a scan that
  // tests records where they lie.
  const std::uint8_t* recordBytes(std::int32_t n, ReadAheadThread* thread = nullptr);
  // Record n counts as the last one read, for writeNext.
  void noteRead(std::int32_t n) { held_.lastRecord = n; }
  // What the file remembers of the walk over it, for a scan's read-ahead threads.
  ReadAhead& readAhead() { return held_.readAhead; }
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
  // Names the file in error messages from now on: the name it was given by a rename made for it.
  void renamed(const std::filesystem::path& shownName) { path_ = shownName; }
  void close();

 private:
  void loadBlock(off_t blockStart, std::int32_t n, ReadAheadThread* thread);
  void patchBlock(off_t offset, const std::uint8_t* bytes, std::size_t count);
  void readBytes(off_t offset, std::uint8_t* buffer, std::size_t count, std::int32_t n);
  void writeBytes(off_t offset, const std::uint8_t* buffer, std::size_t count, std::int32_t n);
  void checkRecordNumber(std::int32_t n, const char* verb) const;
  [[noreturn]] void fail(int errorNumber, const std::string& doing) const;
  void release() noexcept;

  Descriptor fd_;
  std::filesystem::path path_;
  // The rest of what an open file holds, moved and reset as one.
  struct Held {
    std::int32_t lastRecord = 0;
    // Read-ahead: one aligned block of records, patched by every write that overlaps it. Bytes
    // past the end of the file are held as 0, as they read.
    std::vector<std::uint8_t> block;
    off_t blockOffset = -1;
    // Records given to writeNext and not yet written: pendingBytes bytes from pendingOffset.
    std::vector<std::uint8_t> pending;
    std::size_t pendingBytes = 0;
    off_t pendingOffset = 0;
    ReadAhead readAhead;
  } held_;
};

}  // namespace tf
