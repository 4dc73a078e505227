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

class RecordFile {
 public:
  // Reads and buffered writes go through blocks of this many records: 131,712 bytes, a whole
  // number of records, so no record straddles two blocks. A block this size stays in the
  // processor's cache while the kernel copies into it; blocks of half a megabyte and more were
  // copied several times slower.
  static constexpr std::size_t kBlockRecords = 448;
  static constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;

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
  void loadBlock(off_t blockStart, std::int32_t n);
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
};

// Throws the FileError for an operating-system error number met while `doing` something to the
// named file.
[[noreturn]] void throwFileError(int errorNumber, const std::filesystem::path& path,
                                 const std::string& doing);

}  // namespace tf
