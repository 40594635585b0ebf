// The property pages, in a site of the test's own, driven by window messages.
#include "end_to_end/writer_test.h"
// These need the declarations above.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "filter/dshow/unknown.h"
#include "filter/pages/controls.h"
#include "filter/resources/resource.h"
#include "support/import_patch.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

// Plays the property sheet's part: it keeps the last status a page reports and declines the rest,
// so a page must manage without a locale, a container or accelerator keys.
class Site final : public SimpleObject<IPropertyPageSite> {
 public:
  STDMETHODIMP OnStatusChange(DWORD status) override {
    lastStatus = status;
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

  DWORD lastStatus = PROPPAGESTATUS_CLEAN;
};

// The values index the array of class ids that GetPages returns, so their order has to be the
// filter's own.
enum PageIndex { kMainPage, kCompressionPage, kAboutPage };

// One of the filter's pages, active from construction to destruction.
class OpenPage {
 public:
  // Takes a page through the steps of a property frame: create it by its class id, give it a site
  // and an object, ask its size, then activate it. Without an object the page gets the graph's
  // filter.
  OpenPage(const WriterGraph& graph, PageIndex index, IUnknown* object = nullptr) {
    CAUUID pages{};
    require(graph.as<ISpecifyPropertyPages>()->GetPages(&pages));
    page = createInstance<IPropertyPage>(pages.pElems[index]);
    CoTaskMemFree(pages.pElems);
    require(giveNewObject<Site>(site.put()));
    require(page->SetPageSite(site.get()));
    object = object ? object : graph.filter.get();
    require(page->SetObjects(1, &object));
    PROPPAGEINFO info{};
    require(page->GetPageInfo(&info));
    title = narrow(info.pszTitle);
    CoTaskMemFree(info.pszTitle);
    const RECT area{0, 0, info.size.cx, info.size.cy};
    require(page->Activate(frame_.get(), &area, FALSE));
    // The frame is new and has no other child, so its first one is the dialog that Activate made.
    dialog = GetWindow(frame_.get(), GW_CHILD);
  }

  // Closes the window before the page lets go of its object. The results go unchecked, since a
  // test may have deactivated the page already and a destructor must not throw.
  ~OpenPage() {
    page->Deactivate();
    page->SetObjects(0, nullptr);
  }

  HWND control(int id) const { return GetDlgItem(dialog, id); }
  bool isEnabled(int id) const { return IsWindowEnabled(control(id)); }
  std::string text(int id) const { return narrow(controlText(dialog, id).c_str()); }
  // Setting the text of a single-line edit control makes it notify its parent, so the page hears
  // of it as it would of typing.
  void type(int id, const std::string& text) const { SetDlgItemTextA(dialog, id, text.c_str()); }
  void click(int id) const { sendToControl(dialog, id, BM_CLICK); }

  // Windows hands WM_SETCURSOR from a control to its parent first, with the mouse message in the
  // high word, so the dialog learns of moves and presses while the real pointer stays where it is.
  void mouse(HWND over, UINT message) const {
    SendMessageA(over, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), MAKELPARAM(HTCLIENT, message));
  }

  void choose(int id, const char* entry) const {
    const LRESULT row = sendToControl(dialog, id, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(entry));
    ASSERT_EQ(sendToControl(dialog, id, CB_SETCURSEL, row), row);
    // CB_SETCURSEL changes the selection without notifying the parent, so the message that a
    // user's choice would cause is sent by hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(control(id)));
  }

  std::vector<std::string> entries(int id) const {
    std::vector<std::string> texts;
    char entry[MAX_PATH];
    // CB_GETLBTEXT gives the text's length, and the negative CB_ERR for the row past the last,
    // which ends the loop.
    while (sendToControl(dialog, id, CB_GETLBTEXT, texts.size(), reinterpret_cast<LPARAM>(entry)) > 0) {
      texts.push_back(entry);
    }
    return texts;
  }

  // What a property sheet tells its pages when OK is pressed.
  LRESULT pressOk() const {
    // The notice goes to the frame and not to the dialog. The frame is a plain STATIC window that
    // knows nothing of PSN_APPLY, so a refusal can come only from the page.
    NMHDR notice{.hwndFrom = GetParent(dialog), .code = static_cast<UINT>(PSN_APPLY)};
    return SendMessageA(GetParent(dialog), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
  }

  // Dispatches messages until the dialog's timer has fired. WM_TIMER is looked for after the
  // dispatch, so the page has handled the tick on return; without a timer this would block.
  void waitForTimer() const {
    MSG message{};
    while (message.message != WM_TIMER && GetMessageA(&message, dialog, 0, 0)) DispatchMessageA(&message);
  }

  ComPtr<IPropertyPage> page;
  ComPtr<Site> site;
  std::string title;
  HWND dialog = nullptr;

 private:
  // Never shown. It exists before the constructor's body runs and goes only after the destructor's
  // body has closed the page inside it.
  Owned<HWND, DestroyWindow> frame_{
      CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr)};
};

class Pages : public WriterTest {
 protected:
  CompressionRecord compression() {
    CompressionRecord record{};
    require(graph.as<IFilterInfoDisp>()->GetCompression(&record, nullptr));
    return record;
  }

  WriterGraph graph{"", clip.type};
};

std::wstring fileToChoose;

// Answers in place of both file dialogs, which would wait for a user. lstrcpynW cuts the name to
// the caller's buffer and ends it with a null; TRUE means that OK was pressed.
BOOL WINAPI chooseFile(OPENFILENAMEW* request) {
  lstrcpynW(request->lpstrFile, fileToChoose.c_str(), static_cast<int>(request->nMaxFile));
  return TRUE;
}

TEST_F(Pages, WhatIsAppliedShowsInTheNextRecording) {
  {
    const OpenPage main(graph, kMainPage), compression(graph, kCompressionPage);
    EXPECT_EQ(main.title, "VEXO DICOM File Writer");
    EXPECT_EQ(main.text(IDC_CLASS), "Unknown Class");
    EXPECT_EQ(main.page->IsPageDirty(), S_FALSE);
    main.type(IDC_OUTPUT_NAME, output);
    EXPECT_EQ(main.site->lastStatus, DWORD{PROPPAGESTATUS_DIRTY});
    main.choose(IDC_CLASS, "Visible Light Endoscopic Image Storage");
    compression.choose(IDC_FORMAT, "JPEG 4:2:2");
    sendToControl(compression.dialog, IDC_QUALITY_SLIDER, WM_KEYDOWN, VK_END);
    EXPECT_EQ(compression.text(IDC_QUALITY), "255");
    compression.type(IDC_QUALITY, "30");
    EXPECT_EQ(sendToControl(compression.dialog, IDC_QUALITY_SLIDER, TBM_GETPOS), 30);
    require(main.page->Deactivate());  // another tab is in front when OK is pressed
    require(main.page->Apply());
    require(compression.page->Apply());
    // The local page hides the fixture's method of the same name, hence this->.
    EXPECT_THAT(this->compression(), FieldsAre(FMT_JPEG_422, 30, 0));
  }
  graph.record(clip.samples);
  EXPECT_THAT(attributesOf(), testing::IsSupersetOf(Attributes{{"Modality", "CS [ES]"},
                                                               {"TransferSyntaxUID", "UI [1.2.840.10008.1.2.4.50]"}}));
}

// Some frames only pass OK on to the pages' windows, and the page has to apply itself.
TEST_F(Pages, TheSheetsOkAppliesAndARefusedQualityKeepsItOpen) {
  const OpenPage main(graph, kMainPage), compression(graph, kCompressionPage);
  main.type(IDC_OUTPUT_NAME, output);
  EXPECT_EQ(main.pressOk(), PSNRET_NOERROR);
  BSTR name = nullptr;
  require(graph.writer->get_OutputFileName(&name));
  EXPECT_EQ(narrow(Bstr(name).get()), output);
  EXPECT_EQ(main.page->IsPageDirty(), S_FALSE);

  compression.choose(IDC_FORMAT, "JPEG 2000");
  // The slider's top is 255, so 300 is refused, and the answer keeps the sheet on this page until
  // 40 replaces it.
  compression.type(IDC_QUALITY, "300");
  EXPECT_EQ(compression.pressOk(), PSNRET_INVALID_NOCHANGEPAGE);
  compression.type(IDC_QUALITY, "40");
  EXPECT_EQ(compression.pressOk(), PSNRET_NOERROR);
  EXPECT_THAT(this->compression(), FieldsAre(FMT_J2K, 40, 0));
}

TEST_F(Pages, APageGrowsWithTheWindowThatHoldsIt) {
  const OpenPage about(graph, kAboutPage);
  HWND frame = GetParent(about.dialog);
  SetWindowPos(frame, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
  RECT frameArea{}, pageArea{};
  GetClientRect(frame, &frameArea);
  GetClientRect(about.dialog, &pageArea);
  EXPECT_THAT(std::pair(pageArea.right, pageArea.bottom), FieldsAre(frameArea.right, frameArea.bottom));
}

TEST_F(Pages, BrowsingFillsTheNamesAndLeavesNoFile) {
  patchImport(writerModule(), "GetOpenFileNameW", chooseFile);
  patchImport(writerModule(), "GetSaveFileNameW", chooseFile);
  const OpenPage main(graph, kMainPage);
  fileToChoose = widen(output);
  main.click(IDC_BROWSE_OUTPUT);
  EXPECT_EQ(main.text(IDC_OUTPUT_NAME), output);
  EXPECT_THAT(dir.list(), testing::IsEmpty());

  // The same path now holds plain text, and the patched dialog offers it as the template. Apply
  // still succeeds; the complaint arrives as a message.
  dir.writeText("out.dcm", "no DICOM");
  main.click(IDC_BROWSE_TEMPLATE);
  require(main.page->Apply());
  EXPECT_THAT(takeMessages(), ElementsAre(testing::HasSubstr("not a DICOM file")));
  main.mouse(main.control(IDC_BROWSE_OUTPUT), WM_MOUSEMOVE);
  EXPECT_EQ(main.text(IDC_STATUS), "Browse to get output file name");
}

TEST_F(Pages, TheFormatListFollowsTheConnection) {
  using List = std::vector<std::string>;
  const std::pair<Input, List> cases[] = {
      {Input::rgb, {"JPEG 4:2:2", "Lossless JPEG", "JPEG 2000", "Lossless JPEG 2000", "Uncompressed"}},
      {Input::vgry, {"Lossless JPEG", "JPEG 2000", "Lossless JPEG 2000", "Uncompressed"}},
      {Input::yuy2, {"JPEG 4:2:2"}},
      {Input::palette, {}}};
  for (const auto& [input, list] : cases) {
    require(graph.connect(makeClip(input, 4, 4).type));
    // JPEG is asked for each time, though some lists lack it: VGRY falls back to its first entry,
    // Lossless JPEG, and a palette leaves nothing to choose.
    require(graph.writer->put_CompressionFormat(COMP_JPEG422));
    const OpenPage page(graph, kCompressionPage);
    EXPECT_EQ(page.entries(IDC_FORMAT), list);
    EXPECT_EQ(page.text(IDC_FORMAT), list.empty() ? "" : list.front());
    EXPECT_EQ(page.isEnabled(IDC_ENABLE), list.size() > 1);
  }
  EXPECT_THAT(compression(), FieldsAre(FORMAT_UNCOMPRESSED, testing::_, SETTING_NOT_SAVED | SETTING_COMPRESSION_OFF));
}

TEST_F(Pages, LookingAtALosslessChoiceLeavesItLossless) {
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
  // The temporary page closes at the end of this statement, so the check that follows sees what
  // opening and closing left behind.
  EXPECT_EQ(OpenPage(graph, kCompressionPage).text(IDC_FORMAT), "Lossless JPEG");
  EXPECT_THAT(compression(), FieldsAre(FORMAT_LOSSLESS_JPEG, 0, 0));
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG2000));
  EXPECT_FALSE(OpenPage(graph, kCompressionPage).isEnabled(IDC_QUALITY));
  EXPECT_THAT(compression(), FieldsAre(FMT_J2K, 0, 0));

  // Starts with another value, so the comparison holds only if the new filter really takes up the
  // setting that the first one left.
  INT nextFilters = COMP_UNCOMPRESSED;
  require(createInstance<IVXDicWrtDisp>(__uuidof(DICOMWrt))->get_CompressionFormat(&nextFilters));
  EXPECT_EQ(nextFilters, COMP_LOSSLESSJPEG2000);
}

TEST_F(Pages, AQualityOf300IsRefusedAndUncheckingTurnsCompressionOff) {
  const OpenPage page(graph, kCompressionPage);
  page.choose(IDC_FORMAT, "JPEG 2000");
  page.type(IDC_QUALITY, "300");
  // A refused Apply gives S_FALSE, puts the focus on the faulty field and leaves all the filter's
  // settings alone, the format included.
  EXPECT_EQ(page.page->Apply(), S_FALSE);
  EXPECT_EQ(GetFocus(), page.control(IDC_QUALITY));
  EXPECT_THAT(compression(), FieldsAre(FORMAT_UNCOMPRESSED, 0, 0));
  page.type(IDC_QUALITY, "9");
  page.click(IDC_ENABLE);
  EXPECT_FALSE(page.isEnabled(IDC_FORMAT));
  require(page.page->Apply());
  EXPECT_THAT(compression(), FieldsAre(FMT_J2K, 9, SETTING_COMPRESSION_OFF));
}

TEST_F(Pages, ControlsAreDisabledWhileTheGraphRuns) {
  require(graph.writer->put_OutputFileName(bstr(output).get()));
  for (const auto& [index, id] : {std::pair(kMainPage, IDC_CLASS), std::pair(kCompressionPage, IDC_FORMAT)}) {
    graph.run();
    const OpenPage page(graph, index);
    EXPECT_FALSE(page.isEnabled(id));
    graph.stop();
    // The page notices the stop on its timer, so the control is checked only after a tick.
    page.waitForTimer();
    EXPECT_TRUE(page.isEnabled(id));
  }
  // The runs took no frame.
  EXPECT_THAT(takeMessages(), ElementsAre(HasSubstr("No frame was recorded"), HasSubstr("No frame was recorded")));
}

std::vector<std::string> opened;

HINSTANCE WINAPI noteOpening(HWND, const char*, const char* address, const char*, const char*, int) {
  opened.emplace_back(address);
  return nullptr;
}

TEST_F(Pages, TheLinkOpensOnlyOnAPressAndReleaseOverIt) {
  patchImport(writerModule(), "ShellExecuteA", noteOpening);
  EXPECT_EQ(OpenPage(graph, kAboutPage, graph.graph.get()).text(IDC_DISPLAY_NAME), "VEXO Multimedia Processor");
  const OpenPage about(graph, kAboutPage);
  EXPECT_EQ(about.text(IDC_DISPLAY_NAME), "VEXO DICOM Writer Filter");
  HWND link = about.control(IDC_LINK);
  // The pairs with different windows come first, and the list is checked before each round, so
  // only the last pair may open the link.
  for (const auto& [pressed, released] :
       {std::pair(link, about.dialog), std::pair(about.dialog, link), std::pair(link, link)}) {
    EXPECT_THAT(opened, testing::IsEmpty());
    about.mouse(pressed, WM_LBUTTONDOWN);
    about.mouse(released, WM_LBUTTONUP);
  }
  EXPECT_THAT(opened, ElementsAre(testing::EndsWith("SrcOrigin=VEXO%20DICOM%20Writer%20Filter&Dest=/video-codec.htm")));
}

}  // namespace
}  // namespace vexo::test
