// A save over a file leaves it as its owner had it, with the new bytes under every name that leads to it.
#include <gmock/gmock.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/file.h"
#include "support/file_calls.h"
#endif

#include "fixtures.h"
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

#ifndef _WIN32
struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t permissionsOf(const std::string& path) { return statusOf(path).st_mode & 07777; }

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
  const uid_t owner = superuser ? 4321 : geteuid();
  const gid_t group = superuser ? 4322 : other != groups.end() ? *other : getegid();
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

// An access control list that lets one more user write the file, in the form that the system keeps it in: a version,
// then entries of a tag, permissions and an identifier, in the order of their tags.
TEST_F(CarefulSave, AFileKeepsItsAccessControlList) {
  constexpr char kAccessList[] = "system.posix_acl_access";
  constexpr uint16_t kOwnerEntry = 1, kUserEntry = 2, kGroupEntry = 4, kMaskEntry = 0x10, kOtherEntry = 0x20;
  constexpr uint16_t kRead = 4, kReadWrite = 6;
  constexpr uint32_t kAnyone = UINT32_MAX, kUser = 4321;
  std::string list = longWord(2);
  for (const auto& [tag, permissions, id] : {std::tuple{kOwnerEntry, kReadWrite, kAnyone},
                                             {kUserEntry, kReadWrite, kUser},
                                             {kGroupEntry, kRead, kAnyone},
                                             {kMaskEntry, kReadWrite, kAnyone},
                                             {kOtherEntry, kRead, kAnyone}}) {
    list += word(tag) + word(permissions) + longWord(id);
  }
  dir.writeText("shared", "earlier");
  const std::string path = dir.path("shared");
  ASSERT_EQ(setxattr(path.c_str(), kAccessList, list.data(), list.size(), 0), 0)
      << "the file system of the scratch folder keeps no access control lists";
  ASSERT_EQ(save("shared"), DCM_SUCCESS);
  EXPECT_TRUE(holdsTheSave("shared"));
  std::string kept(list.size() + 1, '\0');
  kept.resize(std::max<ssize_t>(getxattr(path.c_str(), kAccessList, kept.data(), kept.size()), 0));
  EXPECT_TRUE(kept == list);
  EXPECT_THAT(dir.list(), ElementsAre("shared"));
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
