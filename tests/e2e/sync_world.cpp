/*
 * Runs a real CardDAV server as a child process, prepares collections on it through HTTP requests
 * sent by python3, and writes vdirsyncer configurations that tie folders to those collections.
 * DavServer::Start picks a port, forks, polls until the port accepts connections and then makes
 * the address book. The port and kind it stores feed url() and MakeTaskList, so both need a
 * successful Start first. Stop, which the destructor also calls, ends the child and waits for it.
 * The folder readers return file contents as strings, so a test can compare what a sync left
 * behind.
 */
#include "e2e/sync_world.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e/command_run.h"

namespace tf::e2e {

namespace fs = std::filesystem;

std::map<std::string, std::string> VcardsIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // The iterator gives entries in no set order and does not descend into subfolders; the map sorts
  // them by file name. A missing folder throws.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".vcf") files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

std::string FileHolding(const fs::path& folder, const std::string& text) {
  std::string found;
  int count = 0;
  // The loop goes on after a hit, because only the full count tells one match from several.
  // `found` then holds the last match and is dropped unless the count is 1.
  for (const auto& [name, content] : VcardsIn(folder))
    if (content.find(text) != std::string::npos) found = name, ++count;
  return count == 1 ? found : std::string();
}

namespace {

// The loopback address with the given port.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Address and port must be in network byte order. Port 0 is valid here: bind then lets the
  // kernel choose, which FreePort relies on.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// The address book's path on the server: xandikos makes /user/contacts/ itself, a plain collection.
const char* BookPath(DavKind kind) { return kind == DavKind::radicale ? "/user/contacts/" : "/user/book/"; }

// Runs the server in this (child) process; returns only when it could not be started.
void ExecServer(DavKind kind, const fs::path& storage, int port) {
  // execlp looks the program up in PATH and does not return on success, so these strings need to
  // live only until the process image is replaced.
  const std::string portText = std::to_string(port);
  if (kind == DavKind::radicale) {
    const std::string folder = "--storage-filesystem-folder=" + storage.string();
    const std::string hosts = "--server-hosts=127.0.0.1:" + portText;
    ::execlp("radicale", "radicale", folder.c_str(), "--auth-type=none", hosts.c_str(),
             "--logging-level=error", static_cast<char*>(nullptr));
  } else {
    // xandikos logs every request: its output goes nowhere.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execlp("xandikos", "xandikos", "-d", storage.c_str(), "-p", portText.c_str(), "-l", "127.0.0.1",
             "--autocreate", static_cast<char*>(nullptr));
  }
}

}  // namespace

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The kernel chose the port during bind; getsockname writes it back into `address`. The socket
  // is closed before the return so that the server can bind the port itself.
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool up = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return up;
}

const char* DavProgram(DavKind kind) { return kind == DavKind::radicale ? "radicale" : "xandikos"; }

void DavServer::Start(DavKind kind, const fs::path& storage) {
  kind_ = kind;
  port_ = FreePort();
  // The child becomes the server. When exec fails, ExecServer returns and _exit ends the child at
  // once, without running the test program's exit handlers or flushing its copied output buffers.
  pid_ = ::fork();
  if (pid_ == 0) {
    ExecServer(kind, storage, port_);
    ::_exit(127);
  }
  // At most 300 waits of 50 ms, about 15 seconds, cut short once the port answers. The MKCOL
  // request below needs a server that already accepts connections.
  for (int k = 0; k < 300 && !Listening(port_); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(Listening(port_)) << DavProgram(kind) << " did not start";
  // The address book, made as a client makes one (any user name will do without authentication).
  const Shell made = Sh("/",
                        "/usr/bin/python3 -c '"
                        "import urllib.request as u, base64\n"
                        "body = b\"<?xml version=\\\"1.0\\\"?><mkcol xmlns=\\\"DAV:\\\" "
                        "xmlns:C=\\\"urn:ietf:params:xml:ns:carddav\\\"><set><prop><resourcetype>"
                        "<collection/><C:addressbook/></resourcetype></prop></set></mkcol>\"\n"
                        "r = u.Request(\"" +
                            url() +
                            "\", method=\"MKCOL\", data=body, headers={"
                            "\"Content-Type\": \"application/xml\", \"Authorization\": \"Basic \" + "
                            "base64.b64encode(b\"user:none\").decode()})\n"
                            "u.urlopen(r)'");
  // urlopen raises on an HTTP error status, so python3 exits non-zero and a refused request fails
  // here too, with the traceback as the message.
  ASSERT_EQ(made.status, 0) << made.output;
}

void DavServer::Stop() {
  // pid_ is -1 before Start and after Stop, so a repeated call does nothing. The test also keeps
  // -1 from kill, where it would mean every process the user may signal. waitpid returns once the
  // server has ended, so its storage can then be deleted.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string DavServer::MakeTaskList() {
  const std::string list = "http://127.0.0.1:" + std::to_string(port_) + "/user/tasks/";
  const Shell made = Sh("/",
                        "/usr/bin/python3 -c '"
                        "import urllib.request as u, base64\n"
                        "body = b\"<?xml version=\\\"1.0\\\"?><C:mkcalendar xmlns=\\\"DAV:\\\" "
                        "xmlns:C=\\\"urn:ietf:params:xml:ns:caldav\\\"><set><prop><displayname>Phone backs"
                        "</displayname><C:supported-calendar-component-set><C:comp name=\\\"VTODO\\\"/>"
                        "</C:supported-calendar-component-set></prop></set></C:mkcalendar>\"\n"
                        "r = u.Request(\"" +
                            list +
                            "\", method=\"MKCALENDAR\", data=body, headers={"
                            "\"Content-Type\": \"application/xml\", \"Authorization\": \"Basic \" + "
                            "base64.b64encode(b\"user:none\").decode()})\n"
                            "u.urlopen(r)'");
  // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. The URL comes back even when the request failed.
  EXPECT_EQ(made.status, 0) << made.output;
  return list;
}

std::string DavServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + BookPath(kind_); }

std::string VdirsyncerConfiguration(const fs::path& status, const std::vector<VdirPair>& pairs,
                                    const std::string& url) {
  std::string text = "[general]\nstatus_path = \"" + status.string() + "/\"\n\n";
  // Each pair yields two sections joined by name: "contacts" refers to the storage
  // "contacts_folder". The pairs share the one storage "server" written after the loop.
  // `collections = null` makes vdirsyncer sync the URL itself as a single collection.
  for (const VdirPair& pair : pairs) {
    text +=
        "[pair " + pair.name + "]\na = \"" + pair.name + "_folder\"\nb = \"server\"\ncollections = null\n\n";
    text += "[storage " + pair.name + "_folder]\ntype = \"filesystem\"\npath = \"" + pair.folder.string() +
            "/\"\nfileext = \".vcf\"\n\n";
  }
  return text + "[storage server]\ntype = \"carddav\"\nurl = \"" + url +
         "\"\nusername = \"user\"\npassword = \"none\"\n";
}

std::string TaskVdirsyncerConfiguration(const fs::path& status, const std::vector<VdirPair>& pairs,
                                        const std::string& url) {
  std::string text = "[general]\nstatus_path = \"" + status.string() + "/\"\n\n";
  for (const VdirPair& pair : pairs) {
    text += "[pair " + pair.name + "]\na = \"" + pair.name +
            "_folder\"\nb = \"task_list\"\ncollections = null\n\n";
    text += "[storage " + pair.name + "_folder]\ntype = \"filesystem\"\npath = \"" + pair.folder.string() +
            "/\"\nfileext = \".ics\"\n\n";
  }
  // item_types limits the CalDAV storage to to-dos. With two pairs on this one storage, a change
  // in one folder reaches the other only after both pairs have synced, the changed one first.
  return text + "[storage task_list]\ntype = \"caldav\"\nurl = \"" + url +
         "\"\nitem_types = [\"VTODO\"]\nusername = \"user\"\npassword = \"none\"\n";
}

}  // namespace tf::e2e
