// The folder of the sync: one vCard a file, as vdirsyncer's filesystem storage and khard keep it.
// Every file is written through a temporary file whose name does not end in ".vcf" (vdirsyncer
// uploads every ".vcf" and passes over ".tmp"), synced and renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// Why a ".vcf" entry of the folder could not be read as a card.
enum class VdirProblem {
  none,
  tooLarge,
  notPlain,    // a symbolic link, FIFO, folder, socket or device
  unreadable,  // `problemWords` say why ("Permission denied")
};

struct VdirFile {
  std::string name;
  std::string content;  // empty unless `problem` is none
  VdirProblem problem = VdirProblem::none;
  std::string problemWords{};
};

// A file larger than this is no card and is not read.
inline constexpr std::size_t kLargestVdirFile = std::size_t{16} << 20;

// Every plain file whose name ends in ".vcf", by name.
std::vector<VdirFile> readVdir(const std::filesystem::path& directory);

// The whole of a file; nothing when there is none.
std::optional<std::string> readVdirText(const std::filesystem::path& path);

// Creates the folder (and its parents) when missing.
void makeVdir(const std::filesystem::path& directory);

// Puts `content` under `name` in one step: a temporary file beside it, synced, then renamed.
void writeVdirFile(const std::filesystem::path& directory, const std::string& name, std::string_view content);

// Removes a file; one already gone is no error.
void removeVdirFile(const std::filesystem::path& directory, const std::string& name);

// Makes the folder's entries durable.
void syncVdir(const std::filesystem::path& directory);

// Removes the temporary files an interrupted sync left behind.
void removeStaleTemporaries(const std::filesystem::path& directory);

// A new random (version 4) UUID, from the kernel's random source.
std::string newUuid();

}  // namespace tf
