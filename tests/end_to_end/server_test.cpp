// The DLL as a COM server.
#include <filesystem>
#include <set>

#include "end_to_end/writer_test.h"
#include "filter/dshow/registry_key.h"
#include "filter/dshow/unknown.h"
#include "platform/file.h"
#include "platform/module.h"

namespace vexo::test {
namespace {

using Server = WriterTest;

HRESULT callExport(const char* name) { return platform::findExportAs<HRESULT(WINAPI*)()>(writerModule(), name)(); }

bool hasKey(HKEY root, const std::wstring& path) {
  return RegistryKey().open(root, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// CHARS_IN_GUID includes the terminating null, so the braces, dashes and digits fit exactly.
std::wstring textOfId(const GUID& id) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(id, text, CHARS_IN_GUID);
  return text;
}

// The class, the filter's entry for the graph builder, the type library's interface, and the mark in the settings key.
std::array<bool, 4> registration() {
  const std::wstring filter = textOfId(__uuidof(DICOMWrt));
  return {hasKey(HKEY_CLASSES_ROOT, L"CLSID\\" + filter),
          hasKey(HKEY_CLASSES_ROOT, L"CLSID\\" + textOfId(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + filter),
          hasKey(HKEY_CLASSES_ROOT, L"Interface\\" + textOfId(__uuidof(IVXDicWrtDisp))),
          RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEXO Technologies, Inc.\\DShow\\Codecs\\VXDICWRT", "Version",
                       RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS};
}

std::set<std::filesystem::path> temporaryFiles() {
  const std::filesystem::directory_iterator entries(platform::systemTempDirectory().data());
  std::set<std::filesystem::path> names;
  for (const auto& entry : entries) {
    if (entry.path().filename().string().starts_with("DIC")) names.insert(entry.path());
  }
  return names;
}

TEST_F(Server, Regsvr32UnregistersAndRegisters) {
  // Unregistering comes first, so the DLL is registered again when the test ends, as creating the
  // filter by its class id requires.
  EXPECT_EQ(runProgram("regsvr32 /s /u " + builtFile("vxdicwrt.dll")), 0);
  EXPECT_THAT(registration(), testing::Each(false));
  EXPECT_EQ(runProgram("regsvr32 /s " + builtFile("vxdicwrt.dll")), 0);
  EXPECT_THAT(registration(), testing::Each(true));
}

TEST_F(Server, ExportsTheCodecUnderBothNames) {
  // The decorated names carry the stdcall count of argument bytes, 36; both forms must be found.
  for (const char* name : {"_fltSaveBufferCMP@36", "_fltLoadBufferCMP@36", "fltSaveBufferCMP", "fltLoadBufferCMP"}) {
    EXPECT_TRUE(platform::findExport(writerModule(), name)) << name;
  }
}

TEST_F(Server, NothingIsLeftAfterTheLastRelease) {
  // Other test programs have temporary files of their own.
  const std::string systemDirectory = platform::systemTempDirectory().data();
  dir.run("mkdir temp");
  // The temporary directory follows TMP, so the writer's files and the search in temporaryFiles
  // both move to a directory of this test's own.
  SetEnvironmentVariableA("TMP", dir.path("temp").c_str());
  {
    WriterGraph graph(output, clip.type);
    graph.record(clip.samples);
    // Asking for this interface and dropping it at once must not keep the DLL in use later.
    EXPECT_TRUE(graph.as<IMediaPosition>());
    EXPECT_EQ(callExport("DllCanUnloadNow"), S_FALSE);
    // The recording is over but the graph still lives, and so does its one temporary file; both
    // must go at the closing brace.
    EXPECT_EQ(temporaryFiles().size(), 1u);
  }
  EXPECT_EQ(callExport("DllCanUnloadNow"), S_OK);
  EXPECT_THAT(temporaryFiles(), testing::IsEmpty());
  // The environment belongs to the whole process, so the old directory is put back for later
  // tests.
  SetEnvironmentVariableA("TMP", systemDirectory.c_str());
}

TEST_F(Server, AnAggregatedFilterHasTheOuterIdentity) {
  struct Outer : SimpleObject<IUnknown> {};
  ComPtr<IUnknown> outer, inner;
  require(giveNewObject<Outer>(outer.put()));
  // With an outer object, COM allows only IUnknown to be asked for at creation. This inner one
  // controls the filter's lifetime, while its other interfaces answer with the outer identity.
  require(CoCreateInstance(__uuidof(DICOMWrt), outer.get(), CLSCTX_INPROC_SERVER, IID_PPV_ARGS(inner.put())));
  const auto identity = queryInterface<IUnknown>(outer.get());
  EXPECT_EQ(queryInterface<IUnknown>(queryInterface<IBaseFilter>(inner.get()).get()).get(), identity.get());
  EXPECT_EQ(queryInterface<IUnknown>(queryInterface<IMediaSeeking>(inner.get()).get()).get(), identity.get());
  // Releasing the inner IUnknown ends the filter although the outer object, which is not the
  // DLL's, still lives.
  inner = {};
  EXPECT_EQ(callExport("DllCanUnloadNow"), S_OK);
}

}  // namespace
}  // namespace vexo::test
