// A save over a file leaves it as its owner had it, with the new bytes under every name that leads to it.
#include <gmock/gmock.h>

#ifdef _WIN32
#include <filesystem>
#include <iterator>
#else
#include <fcntl.h>
#include <grp.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "support/file_calls.h"
#endif

#include "fixtures.h"
#include "platform/file.h"
#include "platform/guard.h"

namespace vexo::test {
namespace {

using namespace testing;

class CarefulSave : public Test {
 protected:
  CarefulSave() { put(dataSet, TAG_PATIENT_NAME, VR_PN, "New"); }

  uint16_t save(const std::string& name) { return dataSet.SaveDS(dir.path(name).c_str(), 0); }

  // Whether the file holds what a save writes, and nothing else.
  bool holdsTheSave(const std::string& name) { return dir.readText(name) == savedText(dataSet); }

#ifndef _WIN32
  // The superuser saves as another user, in a child process, and gets the code of that save.
  uint16_t saveAs(uid_t user, gid_t group, const std::string& name) {
    const pid_t child = fork();
    if (child == 0)
      _exit(setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0 ? save(name) : UINT8_MAX);
    int status = 0;
    if (child == -1 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return UINT16_MAX;
    return static_cast<uint16_t>(WEXITSTATUS(status));
  }

  static constexpr uid_t kNobody = 65534;
  static constexpr uid_t kOwner = 4321;
  static constexpr gid_t kGroup = 4322;
#endif

  const ScratchDir dir;
  CDicomDataSet dataSet;
};

// The caller may not write the file, though the folder would let them make one beside it.
TEST_F(CarefulSave, AFileThatTheCallerMayNotWriteIsRefusedAndLeftAsItWas) {
  dir.writeText("locked", "earlier");
  const std::string path = dir.path("locked");
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const ScopeExit writable([&] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
  const uint16_t code = save("locked");
#else
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Permissions do not bind the superuser, so the save runs as another user, in a folder that anyone may write.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const uint16_t code = geteuid() == 0 ? saveAs(kNobody, kNobody, "locked") : save("locked");
#endif
  EXPECT_EQ(code, DCM_OPEN_FAILED);
  EXPECT_EQ(dir.readText("locked"), "earlier");
  EXPECT_THAT(dir.list(), ElementsAre("locked"));
}

#ifdef _WIN32
// A viewer may hold the file open, sharing its reading and writing but not its deletion, so that it can be written but
// not replaced.
TEST_F(CarefulSave, AFileThatAViewerHoldsIsWrittenInPlace) {
  dir.writeText("viewed", "earlier");
  const platform::File viewer(reinterpret_cast<FileHandle>(CreateFileA(dir.path("viewed").c_str(), GENERIC_READ,
                                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  ASSERT_TRUE(viewer);
  ASSERT_EQ(save("viewed"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("viewed"));
  EXPECT_THAT(dir.list(), ElementsAre("viewed"));
}

// GetTempFileName takes a folder of at most MAX_PATH - 14 characters, and a file of a full name close to MAX_PATH is
// in a longer one, so it is written in place. The folder has the longest name that CreateDirectory takes.
TEST_F(CarefulSave, AFileOfALongNameIsWrittenInPlace) {
  constexpr size_t kLongestFolder = MAX_PATH - 12;
  Path full{};
  const size_t scratch = GetFullPathNameA(dir.path().c_str(), MAX_PATH, full.data(), nullptr);
  ASSERT_GT(scratch, 0u);
  ASSERT_LT(scratch + 2, kLongestFolder);
  const std::string folder(kLongestFolder - scratch - 1, 'f');
  ASSERT_TRUE(std::filesystem::create_directory(dir.path(folder)));
  for (const size_t length : {254u, MAX_PATH - 1u}) {
    const std::string name = folder + "/" + std::string(length - kLongestFolder - 1, 'n');
    ASSERT_EQ(GetFullPathNameA(dir.path(name).c_str(), MAX_PATH, full.data(), nullptr), length);
    dir.writeText(name, "earlier");
    const auto earlier = platform::fileIdentity(dir.path(name).c_str());
    ASSERT_EQ(save(name), DCM_SUCCESS) << length;
    EXPECT_TRUE(holdsTheSave(name));
    EXPECT_EQ(platform::fileIdentity(dir.path(name).c_str()), earlier);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path(folder)), {});
    EXPECT_EQ(entries, 1) << length;
    std::filesystem::remove(dir.path(name));
  }
}
#else
struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t permissionsOf(const std::string& path) { return statusOf(path).st_mode & 07777; }

// The value of an extended attribute, or nothing.
std::string attributeOf(const std::string& path, const std::string& name) {
  std::string value(XATTR_SIZE_MAX, '\0');
  value.resize(std::max<ssize_t>(getxattr(path.c_str(), name.c_str(), value.data(), value.size()), 0));
  return value;
}

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultAccessList[] = "system.posix_acl_default";
constexpr uint16_t kUserEntry = 2;
constexpr uint16_t kRead = 4, kReadWrite = 6, kReadWriteSearch = 7;

// An access control list in the form that the system keeps it in: a version, then entries of a tag, permissions and an
// identifier, in the order of their tags. It gives the owner and the mask read and write, the group and others read,
// and one more user the permissions of the entry of that tag.
std::string accessList(uint16_t userEntry, uint16_t userPermissions) {
  constexpr uint16_t kOwnerEntry = 1, kGroupEntry = 4, kMaskEntry = 0x10, kOtherEntry = 0x20;
  constexpr uint32_t kAnyone = UINT32_MAX, kUser = 1002;
  std::string list = longWord(2);
  for (const auto& [tag, permissions, id] : {std::tuple{kOwnerEntry, kReadWrite, kAnyone},
                                             {userEntry, userPermissions, kUser},
                                             {kGroupEntry, kRead, kAnyone},
                                             {kMaskEntry, userPermissions, kAnyone},
                                             {kOtherEntry, kRead, kAnyone}}) {
    list += word(tag) + word(permissions) + longWord(id);
  }
  return list;
}

TEST_F(CarefulSave, AFileKeepsItsMode) {
  const mode_t umaskBefore = umask(022);
  const ScopeExit restore([&] { umask(umaskBefore); });
  ASSERT_EQ(save("new"), DCM_SUCCESS);
  EXPECT_EQ(permissionsOf(dir.path("new")), 0644u);

  dir.writeText("mine", "earlier");
  ASSERT_EQ(chmod(dir.path("mine").c_str(), 0640), 0);
  ASSERT_EQ(save("mine"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("mine"));
  EXPECT_EQ(permissionsOf(dir.path("mine")), 0640u);
  EXPECT_THAT(dir.list(), ElementsAre("mine", "new"));
}

// The superuser gives the new file the owner and group. A member of the file's group, who may write it but not give a
// file to its owner, writes it in place, in a folder where the saver could make a file beside it. Any other caller
// keeps a group of its own that is not its first one, where it has one.
TEST_F(CarefulSave, AFileOfAnotherOwnerKeepsItsOwnerGroupAndMode) {
  const bool superuser = geteuid() == 0;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  const auto other = std::ranges::find_if(groups, [](gid_t group) { return group != getegid(); });
  const uid_t owner = superuser ? kOwner : geteuid();
  const gid_t group = superuser ? kGroup : other != groups.end() ? *other : getegid();
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.path("theirs");
  const auto expectKept = [&] {
    EXPECT_TRUE(holdsTheSave("theirs"));
    const struct stat status = statusOf(path);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    EXPECT_THAT(dir.list(), ElementsAre("theirs"));
  };

  dir.writeText("theirs", "earlier");
  ASSERT_EQ(chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  ASSERT_EQ(save("theirs"), DCM_SUCCESS);
  expectKept();
  if (superuser) {
    dir.writeText("theirs", "earlier");
    ASSERT_EQ(saveAs(kNobody, group, "theirs"), DCM_SUCCESS);
    expectKept();
  }
}

// The system clears the set-user-ID and set-group-ID bits when a caller without privilege writes to a file.
TEST_F(CarefulSave, TheOwnerKeepsTheSetIdBits) {
  const bool superuser = geteuid() == 0;
  const std::string path = dir.path("program");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  for (const mode_t mode : {04755u, 02755u, 06750u}) {
    dir.writeText("program", "earlier");
    ASSERT_EQ(chown(path.c_str(), superuser ? kOwner : geteuid(), superuser ? kGroup : getegid()), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(superuser ? saveAs(kOwner, kGroup, "program") : save("program"), DCM_SUCCESS);
    EXPECT_TRUE(holdsTheSave("program"));
    EXPECT_EQ(permissionsOf(path), mode) << std::oct << mode;
    EXPECT_THAT(dir.list(), ElementsAre("program"));
  }
}

// Extended attributes that another program keeps on the file, whoever saves it; a file capability, which the system
// takes away when anyone writes to the file; and a label that the saver may not give.
TEST_F(CarefulSave, AFileKeepsItsExtendedAttributes) {
  const std::vector<std::pair<std::string, std::string>> users = {{"user.checksum", "5d41402abc4b2a76"},
                                                                  {"user.tag", "review"}};
  const std::string path = dir.path("tagged");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const auto expectKept = [&](const auto& attributes) {
    EXPECT_TRUE(holdsTheSave("tagged"));
    for (const auto& [name, value] : attributes) EXPECT_EQ(attributeOf(path, name), value) << name;
    EXPECT_THAT(dir.list(), ElementsAre("tagged"));
  };
  const auto make = [&](uid_t owner, gid_t group, const auto& attributes) {
    unlink(path.c_str());
    dir.writeText("tagged", "earlier");
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    for (const auto& [name, value] : attributes)
      ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name;
  };

  make(geteuid(), getegid(), users);
  ASSERT_EQ(save("tagged"), DCM_SUCCESS);
  expectKept(users);
  // The tests run as the superuser, who alone can save as another user and give a file a capability or a label.
  ASSERT_EQ(geteuid(), 0u) << "saving as the file's owner needs the superuser to become that owner";
  make(kOwner, kGroup, users);
  ASSERT_EQ(saveAs(kOwner, kGroup, "tagged"), DCM_SUCCESS);
  expectKept(users);

  // Revision 2 of the capability record: its flags, then the permitted and inheritable sets as two words each. The
  // program may bind the ports below 1024.
  constexpr uint32_t kRevision2 = 0x02000000, kEffective = 1, kBindService = 1u << 10;
  const std::vector<std::pair<std::string, std::string>> capability = {
      {"security.capability",
       longWord(kRevision2 | kEffective) + longWord(kBindService) + longWord(0) + longWord(0) + longWord(0)}};
  make(0, 0, capability);
  ASSERT_EQ(save("tagged"), DCM_SUCCESS);
  expectKept(capability);

  // Only the superuser may give a security label, so the owner's save writes the file in place, which keeps it.
  const std::vector<std::pair<std::string, std::string>> label = {{"security.vexo-review", "done"}};
  make(kOwner, kGroup, label);
  const ino_t earlier = statusOf(path).st_ino;
  ASSERT_EQ(saveAs(kOwner, kGroup, "tagged"), DCM_SUCCESS);
  expectKept(label);
  EXPECT_EQ(statusOf(path).st_ino, earlier);
}

// An access control list that lets one more user write the file, in the form that the system keeps it in.
TEST_F(CarefulSave, AFileKeepsItsAccessControlList) {
  const std::string list = accessList(kUserEntry, kReadWrite);
  dir.writeText("shared", "earlier");
  const std::string path = dir.path("shared");
  ASSERT_EQ(setxattr(path.c_str(), kAccessList, list.data(), list.size(), 0), 0)
      << "the file system of the scratch folder keeps no access control lists";
  ASSERT_EQ(save("shared"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("shared"));
  EXPECT_TRUE(attributeOf(path, kAccessList) == list);
  EXPECT_THAT(dir.list(), ElementsAre("shared"));
}

// A file made beside the target takes its folder's default access control list, as every new file there does, and
// the target's own list, or none, in its place.
TEST_F(CarefulSave, AFileTakesNoAccessControlListFromItsFolder) {
  dir.writeText("private", "earlier");
  const std::string path = dir.path("private");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string inherited = accessList(kUserEntry, kReadWriteSearch);
  ASSERT_EQ(setxattr(dir.path().c_str(), kDefaultAccessList, inherited.data(), inherited.size(), 0), 0)
      << "the file system of the scratch folder keeps no access control lists";
  ASSERT_EQ(save("private"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("private"));
  EXPECT_EQ(getxattr(path.c_str(), kAccessList, nullptr, 0), -1);
  EXPECT_EQ(permissionsOf(path), 0640u);

  ASSERT_EQ(save("new"), DCM_SUCCESS);
  EXPECT_NE(getxattr(dir.path("new").c_str(), kAccessList, nullptr, 0), -1);
  EXPECT_THAT(dir.list(), ElementsAre("new", "private"));
}

// A link stays a link, every name of a file shows its new bytes, and what is no regular file stays what it was.
TEST_F(CarefulSave, EveryNameOfTheFileShowsTheNewBytes) {
  dir.writeText("target", "earlier");
  ASSERT_EQ(symlink("target", dir.path("link").c_str()), 0);
  ASSERT_EQ(save("link"), DCM_SUCCESS);
  EXPECT_TRUE(S_ISLNK(statusOf(dir.path("link")).st_mode));
  EXPECT_TRUE(holdsTheSave("target"));

  dir.writeText("one", "earlier");
  ASSERT_EQ(link(dir.path("one").c_str(), dir.path("two").c_str()), 0);
  ASSERT_EQ(save("one"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("two"));
  EXPECT_EQ(statusOf(dir.path("one")).st_ino, statusOf(dir.path("two")).st_ino);

  // A FIFO is written in place, where a reader keeps the open from waiting, and the save fails there, as the stream
  // cannot seek in it.
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0644), 0);
  const platform::File reader(open(dir.path("fifo").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  EXPECT_EQ(save("fifo"), DCM_OPEN_FAILED);
  EXPECT_TRUE(S_ISFIFO(statusOf(dir.path("fifo")).st_mode));

  // The null device, where the system lets the caller make one.
  if (mknod(dir.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(save("null"), DCM_SUCCESS);
    EXPECT_TRUE(S_ISCHR(statusOf(dir.path("null")).st_mode));
  }
  EXPECT_THAT(dir.list(), Each(Not(StartsWith("DIC"))));
}

// Else a power cut just after the rename could leave the name on bytes that never reached the disk.
TEST_F(CarefulSave, TheNewFileReachesTheDiskBeforeItTakesTheName) {
  dir.writeText("out", "earlier");
  const FileCallLog log;
  ASSERT_EQ(save("out"), DCM_SUCCESS);
  ASSERT_TRUE(holdsTheSave("out"));
  const uint64_t saved = statusOf(dir.path("out")).st_ino;
  const std::vector<FileCall> calls = log.calls();
  const auto renamed = std::ranges::find_if(
      calls, [&](const FileCall& call) { return call.kind == FileCall::Kind::rename && call.to == dir.path("out"); });
  ASSERT_NE(renamed, calls.end());
  EXPECT_EQ(renamed->file, saved);
  EXPECT_TRUE(std::any_of(calls.begin(), renamed, [&](const FileCall& call) {
    return call.kind == FileCall::Kind::flush && call.file == saved;
  }));
}
#endif

}  // namespace
}  // namespace vexo::test
