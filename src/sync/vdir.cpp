#include "sync/vdir.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "cards/card_file.h"
#include "cards/file_input.h"
#include "cards/file_replacement.h"
#include "cards/record_file.h"
#include "cards/system_calls.h"

namespace tf {

namespace {

constexpr std::string_view kTemporaryPrefix = ".telefiler-";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[k]);
    out += hex;
  }
  return out;
}

// A file of the folder, never through a symbolic link; nothing when it has gone.
std::optional<FileInput> openEntry(const std::filesystem::path& path) {
  return FileInput::openIfPresent(path, FileInput::Links::refuse);
}

}  // namespace

std::vector<VdirFile> readVdir(const std::filesystem::path& directory) {
  std::vector<VdirFile> files;
  std::error_code error;
  std::filesystem::directory_iterator entries(directory, error);
  if (error) throwFileError(error.value(), directory, "listing");
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".vcf") || !entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    std::optional<FileInput> input = openEntry(entry.path());
    if (!input) continue;  // removed while we looked
    std::optional<std::string> content = input->readRest(kLargestVdirFile);
    files.push_back({name,
                     content ? std::move(*content) : std::string(),
                     content ? VdirProblem::none : VdirProblem::tooLarge,
                     {}});
  }
  std::sort(files.begin(), files.end(), [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
  return files;
}

std::optional<std::string> readVdirText(const std::filesystem::path& path) {
  std::optional<FileInput> input = openEntry(path);
  if (!input) return std::nullopt;
  std::optional<std::string> text = input->readRest(kLargestVdirFile);
  if (!text) throwFileError(EFBIG, path, "reading");
  return text;
}

void makeVdir(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throwFileError(error.value(), directory, "creating the folder");
  if (!std::filesystem::is_directory(directory, error))
    throwFileError(ENOTDIR, directory, "opening the folder");
}

void writeVdirFile(const std::filesystem::path& directory, const std::string& name,
                   std::string_view content) {
  const SystemCalls& calls = realSystemCalls();
  std::array<std::uint8_t, 8> random{};
  randomBytes(calls, random.data(), random.size());
  const std::string temporary =
      std::string(kTemporaryPrefix) + hexOf(random.data(), random.size()) + std::string(kTemporarySuffix);
  // The folder's entries are made durable once, by syncVdir, after every file of the sync.
  FileReplacement replacement = FileReplacement::begin(calls, directory / name, temporary);
  const Transfer put = writeAt(calls, replacement.file().get(), content.data(), content.size(), 0);
  if (put.error != 0) throwFileError(put.error, directory / name, "writing");
  if (retryInterrupted([&] { return calls.fsync(replacement.file().get()); }) < 0)
    throwFileError(errno, directory / name, "saving to disk");
  replacement.putInPlace();
}

void removeVdirFile(const std::filesystem::path& directory, const std::string& name) {
  const std::filesystem::path path = directory / name;
  if (retryInterrupted([&] { return realSystemCalls().unlink(path.c_str()); }) < 0 && errno != ENOENT)
    throwFileError(errno, path, "removing");
}

void syncVdir(const std::filesystem::path& directory) {
  syncDirectory(realSystemCalls(), directory, directory);
}

void removeStaleTemporaries(const std::filesystem::path& directory) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix))
      retryInterrupted([&] { return realSystemCalls().unlink(entry.path().c_str()); });
  }
}

std::string newUuid() {
  std::array<std::uint8_t, 16> bytes{};
  randomBytes(realSystemCalls(), bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  const std::string hex = hexOf(bytes.data(), bytes.size());
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
         hex.substr(20);
}

}  // namespace tf
