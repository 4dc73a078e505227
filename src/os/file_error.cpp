#include "os/file_error.h"

#include <cerrno>

namespace tf {

std::string fileErrorMessage(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:   // the directory cannot be written: to the user, a refusal like any other
    case EAGAIN:  // a lock held by another program (EWOULDBLOCK is the same number)
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EIO:
      return "Device I/O error";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENAMETOOLONG:
      return "Bad file name";
    case EXDEV:
      return "Rename across disks";
    case EISDIR:
    case ELOOP:  // a symbolic link where a plain file was needed
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case ENOLCK:
      return "Path/File access error";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return "Disk not ready";
    case EBADMSG:
    case EUCLEAN:
      return "Disk-media error";
    default:
      return "Device I/O error";
  }
}

void throwFileError(int errorNumber, const std::filesystem::path& path, const std::string& doing) {
  throw FileError(fileErrorMessage(errorNumber), path.filename().string() + ": " + doing);
}

}  // namespace tf
