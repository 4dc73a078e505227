// The world a sync runs in: a real CardDAV server (Radicale or xandikos) on a free port of
// 127.0.0.1 with one address book and its storage in a temporary folder, the vdirsyncer
// configurations that keep folders in step with it, and a folder's vCards read back.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tf::e2e {

// The folder's vCards by name.
std::map<std::string, std::string> VcardsIn(const std::filesystem::path& folder);

// The one file of the folder that holds `text`; empty when none or more than one does.
std::string FileHolding(const std::filesystem::path& folder, const std::string& text);

// A port nobody listens on now.
int FreePort();

// Whether something accepts connections on the port of 127.0.0.1.
bool Listening(int port);

enum class DavKind { radicale, xandikos };

// The server's program name.
const char* DavProgram(DavKind kind);

// The server by its program's name in the tests' messages.
inline void PrintTo(DavKind kind, std::ostream* out) { *out << DavProgram(kind); }

// A CardDAV server with one address book, no authentication; stopped by its process id.
class DavServer {
 public:
  DavServer() = default;
  DavServer(const DavServer&) = delete;
  DavServer& operator=(const DavServer&) = delete;
  ~DavServer() { Stop(); }

  // Starts the server with its storage in `storage` and makes the address book as a client makes
  // one; fails the test when either does not happen.
  void Start(DavKind kind, const std::filesystem::path& storage);
  void Stop();
  // The address book's URL.
  std::string url() const;
  // Makes a task list (a calendar of VTODOs) as a client makes one, with MKCALENDAR; its URL.
  std::string MakeTaskList();

 private:
  DavKind kind_ = DavKind::radicale;
  int port_ = 0;
  pid_t pid_ = -1;
};

// One vdirsyncer pair `name`: the folder `folder` (".vcf" files) and the server's address book.
struct VdirPair {
  std::string name;
  std::filesystem::path folder;
};

// A vdirsyncer configuration holding the pairs, all on the address book at `url`, with its status
// in `status`.
std::string VdirsyncerConfiguration(const std::filesystem::path& status, const std::vector<VdirPair>& pairs,
                                    const std::string& url);

// A vdirsyncer configuration holding the pairs of folders of ".ics" to-dos, all on the task list at
// `url`, with its status in `status`.
std::string TaskVdirsyncerConfiguration(const std::filesystem::path& status,
                                        const std::vector<VdirPair>& pairs, const std::string& url);

}  // namespace tf::e2e
