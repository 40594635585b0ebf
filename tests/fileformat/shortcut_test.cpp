/*
 * Real shell links are made on disk through COM and passed to the load and info functions as if
 * they were pictures. A link to a file is followed, but one to a directory or to another link is
 * refused.
 */
#include "fileformat/test_filter.h"

#include <objbase.h>
#include <shlobj.h>

namespace vexo::test {
namespace {

using Shortcut = WithTestFilter;

void makeLink(const std::string& link, const char* target) {
  char full[MAX_PATH];
  GetFullPathNameA(target, MAX_PATH, full, nullptr);
  CoInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  IPersistFile* file = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink)), S_OK);
  shellLink->SetPath(full);
  shellLink->QueryInterface(IID_PPV_ARGS(&file));
  // Widening char by char is right only for ASCII paths.
  EXPECT_EQ(file->Save(std::wstring(link.begin(), link.end()).c_str(), FALSE), S_OK);
  // Both interfaces have to be released before COM is shut down.
  file->Release();
  shellLink->Release();
  CoUninitialize();
}

TEST_F(Shortcut, LeadsOneStepToAFile) {
  const std::string link = dir.path("link.lnk");
  const TestBitmap picture = noiseBitmap(4, 4, 8);
  serve(*picture);
  makeLink(link, file);
  on<&FilterRecord::fltLoad, LoadContext>([&](LoadContext& context) {
    // Compares the files themselves, since the path in the link may be spelled differently.
    return platform::fileIdentity(context.fileName) == platform::fileIdentity(file) ? SUCCESS : kFilterFailure;
  });
  OwnedBitmap loaded;
  FileInfo info;
  EXPECT_EQ(fmtLoadFileSimple(link.c_str(), loaded.get(), kDesc, 0, PIXORDER_BGR, nullptr, &info), SUCCESS);
  EXPECT_TRUE(info.flags & FILEINFO_SHORTCUT);

  const std::string other = dir.path("other.lnk");
  // First a directory, then a link that does lead to a picture.
  for (const std::string& target : {dir.path(), link}) {
    makeLink(other, target.c_str());
    EXPECT_EQ(fmtGetFileInfo(other.c_str(), &info, sizeof info, 0, nullptr), ERR_INVALID_FORMAT) << target;
  }
}

}  // namespace
}  // namespace vexo::test
