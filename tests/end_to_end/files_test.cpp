// What the files say beside their pixels, and what becomes of them when things go wrong.
#include "dicom/dataset/attribute_writer.h"
#include "end_to_end/writer_test.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::StartsWith;

const std::string kError = "VEXO DICOM Writer Error: ";

// These helpers cut paths out of messages, build a template and filter a validator's output. They
// work in the scratch directory `dir`, where the tests leave their recording as out.dcm unless
// they say otherwise.
class Files : public WriterTest {
 protected:
  // Without a line break rfind gives npos, and npos + 1 wraps to 0, so a one-line text comes back
  // whole. A text that ends in a line break gives an empty string.
  static std::string lastLineOf(const std::string& text) { return text.substr(text.rfind('\n') + 1); }

  // Either separator may come last, because Windows paths and the tests' own forward slashes mix.
  // For C:\tmp/DIC1.DIC it gives DIC1.DIC, and a bare name comes back unchanged.
  static std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

  // Implicit VR with a bare meta header, an icon, and attributes that describe quite another image.
  void writeTemplate(const std::string& name) {
    dir.writeText("template.txt", R"((0008,0016) UI [1.2.840.10008.5.1.4.1.1.3.1]
(0008,0018) UI [1.2.3.4]
(0008,1115) SQ
(fffe,e000) na
(0020,000e) UI [1.2.3.9]
(fffe,e00d)
(fffe,e0dd)
(0010,0010) PN [Doe^Jane]
(0020,000e) UI [1.2.3.5]
(0028,0004) CS [PALETTE COLOR]
(0028,0008) IS [7]
(0028,0010) US 2
(0028,1101) US 2\0\16
(0028,1201) OW 0000\ffff
(0028,2110) CS [01]
(0088,0200) SQ
(fffe,e000) na
(0028,0010) US 1
(7fe0,0010) OW 1234
(fffe,e00d)
(fffe,e0dd)
(7fe0,0010) OW 0102\0304
)");
    // The text is removed so that the directory holds nothing but the template, since a test later
    // counts the files in it.
    dir.run("dump2dcm +ti template.txt " + name + " && rm template.txt");
  }

  // A placeholder patient and a minimal data set lack much that an IOD asks for; that is not looked at here, nor the
  // conditional synchronization module, which waits empty for a source that gives its clock.
  std::string encodingErrors() {
    // The first grep keeps errors, the second drops the synchronization module, and the third
    // keeps only the listed topics, whatever their case. An empty result is the good one. As grep
    // then ends with a nonzero status, the pipeline goes through tryRun.
    return dir
        .tryRun(
            "dciodvfy out.dcm 2>&1 | grep Error | grep -v 'Module=<Synchronization>' | grep -iE "
            "'meta|MediaStorage|Transfer ?Syntax|value representation|invalid for this VR|UID|Pixel ?Data|Planar|"
            "Palette|Module=<ImagePixel'")
        .output;
  }
};

TEST_F(Files, EachClassGivesAWellFormedFile) {
  // Each text is the tail of a UID under 1.2.840.10008.5.1.4.1.1, so "20" stands for
  // 1.2.840.10008.5.1.4.1.1.20. UNKNOWN shares "7" with SC_IMAGE_STORAGE, which makes secondary
  // capture the class for a recording that names none.
  const std::pair<int, std::string> classes[] = {{NM_IMAGE_STORAGE, "20"},
                                                 {US_MULTI_FRAME_IMAGE_STORAGE, "3.1"},
                                                 {SC_IMAGE_STORAGE, "7"},
                                                 {XA_IMAGE_STORAGE, "12.1"},
                                                 {VL_ENDOSCOPIC_IMAGE_STORAGE, "77.1.1"},
                                                 {VL_PHOTOGRAPHIC_IMAGE_STORAGE, "77.1.4"},
                                                 {UNKNOWN, "7"}};
  for (const auto& [code, uid] : classes) {
    SCOPED_TRACE(code);
    // These two classes are given gray input and the others colour. The size of 21 by 15 is odd
    // both ways, so row padding and the halved chroma of 4:2:2 both come into play.
    const bool isGrayOnly = code == NM_IMAGE_STORAGE || code == XA_IMAGE_STORAGE;
    const Clip video = makeClip(isGrayOnly ? Input::gray : Input::rgb, 21, 15);
    WriterGraph graph(output, video.type);
    require(graph.writer->put_DefaultDICOMClass(code));
    require(graph.writer->put_CompressionFormat(COMP_JPEG422));
    graph.record(video.samples);
    Attributes file = attributesOf();
    EXPECT_THAT(file, IsSupersetOf(Attributes{{"FileMetaInformationVersion", "OB 00\\01"},
                                              {"SOPClassUID", "UI [1.2.840.10008.5.1.4.1.1." + uid + "]"},
                                              {"MediaStorageSOPClassUID", file["SOPClassUID"]},
                                              {"MediaStorageSOPInstanceUID", file["SOPInstanceUID"]},
                                              {"SourceApplicationEntityTitle", "AE [VEXOSUITE]"},
                                              {"PatientBirthDate", "DA [19651110]"},
                                              {"FrameTime", "DS [40.]"},
                                              {"LossyImageCompression", "CS [01]"}}));
    EXPECT_FALSE(file.contains("PatientAge")) << "an empty Type 3 element stayed";
    EXPECT_FALSE(file.contains("PatientBreedDescription")) << "the patient is an animal";
    EXPECT_EQ(file["SpecificCharacterSet"], "CS [ISO_IR 100]");
    // For this class the four elements must be present though nothing is known to put in them.
    // That differs from PatientAge above, which has to be absent when it is empty.
    if (code == XA_IMAGE_STORAGE) {
      EXPECT_THAT(file, IsSupersetOf(Attributes{{"XRayTubeCurrent", "IS (no value available)"},
                                                {"ExposureTime", "IS (no value available)"},
                                                {"Exposure", "IS (no value available)"},
                                                {"PositionerMotion", "CS (no value available)"}}));
    }
    EXPECT_EQ(dir.tryRun("dciodvfy out.dcm 2>&1 | grep 'Missing attribute'").output, "");
    EXPECT_EQ(encodingErrors(), "");
    EXPECT_EQ(dir.tryRun("dciodvfy out.dcm 2>&1 | grep Error | grep -i Photometric").output, "");
    // A decoder from another toolkit has to get through all frames. The pictures that it writes
    // are not compared here.
    dir.run("dcmj2pnm +Fa out.dcm frame");
  }
}

// Both recordings go to the same path, so the attributes of the first must be read before the
// second replaces it. The instance number counts the runs of one filter object, while the frame
// count starts again: the second file has 1 frame, not the first clip's frames and one more.
TEST_F(Files, EachRunOfOneObjectIsANewInstance) {
  WriterGraph graph(output, clip.type);
  graph.record(clip.samples);
  Attributes first = attributesOf();
  graph.record({clip.samples[0]});
  Attributes second = attributesOf();
  for (const char* uid : {"StudyInstanceUID", "SeriesInstanceUID", "SOPInstanceUID"}) {
    EXPECT_NE(first[uid], second[uid]);
  }
  EXPECT_EQ(first["InstanceNumber"], "IS [1]");
  EXPECT_THAT(second, IsSupersetOf(Attributes{{"InstanceNumber", "IS [2]"}, {"NumberOfFrames", "IS [1]"}}));
}

TEST_F(Files, RecordingOntoTheTemplateKeepsItsPatientAndReplacesItsImage) {
  writeTemplate("out.dcm");
  // The output and the template are one file under two spellings, "./OUT.dcm" and the plain path.
  // Windows names ignore case, so comparing the two strings would not show that the recording is
  // about to replace its own template.
  WriterGraph graph(dir.path("./OUT.dcm"), clip.type);
  require(graph.writer->put_DICOMTemplateFile(bstr(output).get()));
  graph.record(clip.samples);
  const std::string name = dir.list().at(0);
  EXPECT_EQ(dir.list().size(), 1u);
  // The file may have kept either spelling. Going through a third name gives out.dcm in both
  // cases, whereas moving out.dcm straight onto itself would fail.
  dir.run("mv " + name + " result && mv result out.dcm");

  Attributes file = attributesOf();
  EXPECT_THAT(file, IsSupersetOf(Attributes{{"PatientName", "PN [Doe^Jane]"},
                                            {"MediaStorageSOPInstanceUID", "UI [1.2.3.4]"},
                                            {"SeriesInstanceUID", "UI [1.2.3.5]"},
                                            {"TransferSyntaxUID", "UI [1.2.840.10008.1.2.1]"},
                                            {"LossyImageCompression", "CS [00]"}}));
  EXPECT_FALSE(file.contains("RedPaletteColorLookupTableDescriptor"));
  // The four leading spaces matter: dcmdump indents by two for each level, so this is pixel data
  // inside an item of a sequence and not the recording's own.
  EXPECT_THAT(dir.run("dcmdump out.dcm"), HasSubstr("    (7fe0,0010) OW 1234")) << "the icon";
  EXPECT_EQ(shownIn(), clip.shown);
  EXPECT_EQ(dir.tryRun("dciodvfy out.dcm 2>&1 | grep Error | grep -iE 'meta|value representation|Palette'").output, "");
}

TEST_F(Files, ATemplatesWindowStaysOnlyForGrayOfItsOwnDepth) {
  // A window is given in pixel values, so it means something only for the same kind of pixels. The
  // clips have 8 bits: a template of 8 bits fits the gray one, one of 12 bits does not, and colour
  // has no use for a window at all.
  const std::tuple<int, Input, bool> cases[] = {
      {8, Input::gray, true}, {12, Input::gray, false}, {8, Input::rgb, false}};
  for (const auto& [bitsStored, input, windowStays] : cases) {
    SCOPED_TRACE(bitsStored);
    // MONOCHROME1 and INVERSE both turn light into dark. If either were carried over to the
    // recording, its pictures would be described as negatives, so the shown pixels are compared in
    // all three cases.
    dir.writeText("template.txt", "(0028,0004) CS [MONOCHROME1]\n(0028,0101) US " + std::to_string(bitsStored) +
                                      "\n(0028,1050) DS [100]\n(0028,1051) DS [200]\n(2050,0020) CS [INVERSE]\n");
    dir.run("dump2dcm +te template.txt template.dcm");
    const Clip video = makeClip(input, 21, 15);
    WriterGraph graph(output, video.type);
    require(graph.writer->put_DICOMTemplateFile(bstr(dir.path("template.dcm")).get()));
    graph.record(video.samples);
    EXPECT_EQ(attributesOf().contains("WindowWidth"), windowStays);
    EXPECT_EQ(shownIn(), video.shown);
  }
}

// The current directory is changed twice, once before the filter gets the bare name and once
// between the last frame and the stop. The file must land in the directory that was current at
// Run, so the name has to be made absolute by then and not when the file is finished.
TEST_F(Files, ARelativeOutputStaysWhereItWasAtRun) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  const ScratchDir elsewhere;
  // Declared after `elsewhere`, this runs before that object's destructor, so the process has left
  // the directory by the time the object ends. Windows does not remove a directory that is some
  // process's current one.
  const ScopeExit goBack([&] { SetCurrentDirectoryA(before); });
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path("").c_str()));
  WriterGraph graph("out.dcm", clip.type);
  graph.run();
  for (const Bytes& sample : clip.samples) require(graph.deliver(sample));
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path("").c_str()));
  graph.stop();
  EXPECT_THAT(elsewhere.list(), testing::IsEmpty());
  EXPECT_EQ(shownIn(), clip.shown);
}

// A template is looked at when it is named, and read at Run, by when it may have been emptied.
TEST_F(Files, ACorruptOrEmptyTemplateIsReportedAndDoneWithout) {
  enum class Template { corrupt, emptiedBeforeRun, metaOnly };
  for (const Template kind : {Template::corrupt, Template::emptiedBeforeRun, Template::metaOnly}) {
    SCOPED_TRACE(static_cast<int>(kind));
    if (kind == Template::corrupt) {
      // A preamble of 128 bytes and the DICM mark make this pass for a DICOM file at first sight.
      // Only reading on into the 0xEE bytes shows that it is none.
      dir.writeText("template.dcm", std::string(128, '\0') + "DICM" + std::string(40, '\xEE'));
    } else {
      // Both elements belong to the meta header, group 0002, so the file is well formed but has no
      // data set to take a patient from. The emptied case starts from the same file and loses it
      // after the filter has been given its name.
      dir.writeText("template.txt", "(0002,0002) UI [1.2.840.10008.5.1.4.1.1.3.1]\n(0002,0003) UI [1.2.3.4]\n");
      dir.run("dump2dcm +te template.txt template.dcm");
    }
    WriterGraph graph(output, clip.type);
    require(graph.writer->put_DICOMTemplateFile(bstr(dir.path("template.dcm")).get()));
    if (kind == Template::emptiedBeforeRun) dir.writeText("template.dcm", "");
    graph.record(clip.samples);
    // ElementsAre also fixes the number: one message for each recording. What follows shows that
    // the recording is then made as if no template had been named, with the default class and
    // patient and with study and series UIDs of its own.
    EXPECT_THAT(takeMessages(), ElementsAre(kError + "The input template DICOM file is corrupted"));
    Attributes file = attributesOf();
    EXPECT_THAT(file, IsSupersetOf(Attributes{{"SOPClassUID", "UI [1.2.840.10008.5.1.4.1.1.7]"},
                                              {"PatientName", "PN [Anonymous]"},
                                              {"SpecificCharacterSet", "CS [ISO_IR 100]"}}));
    EXPECT_TRUE(file.contains("StudyInstanceUID") && file.contains("SeriesInstanceUID"));
    EXPECT_EQ(shownIn(), clip.shown);
  }
}

TEST_F(Files, VgryParametersAreWrittenOnlyWhenGiven) {
  const Bytes sample(8);
  // Bits 2 to 13 are in use, so BitsStored is 13 - 2 + 1 = 12 while HighBit stays 13. The sample
  // of 8 bytes is 2 by 2 pixels of 2 bytes. `present` says which of the optional values count.
  const VgryHead head{.lowBit = 2,
                      .highBit = 13,
                      .smallest = 4,
                      .largest = 9000,
                      .windowWidth = 800,
                      .windowCenter = -40,
                      .intercept = -1024,
                      .slope = 0.5,
                      .present = VgryHead::kHasRescale | VgryHead::kHasWindow};
  WriterGraph graph(output, vgryType(2, 2, head, {0x010203, 0x040506, 0x070809}));
  graph.record({sample});
  EXPECT_THAT(attributesOf(), IsSupersetOf(Attributes{{"BitsStored", "US 12"},
                                                      {"HighBit", "US 13"},
                                                      {"LargestImagePixelValue", "US 9000"},
                                                      {"WindowCenter", "DS [-40.]"},
                                                      {"WindowWidth", "DS [800.]"},
                                                      {"RescaleSlope", "DS [0.5]"},
                                                      {"RedPaletteColorLookupTableDescriptor", "US 3\\0\\8"}}));
  // The reds are the third bytes of the table's entries: 01, 04 and 07. Two go into each
  // little-endian word, so 01 04 reads as 0401, and 07 with a zero to fill up the word reads as
  // 0007.
  EXPECT_THAT(dir.run("dcmdump +P 0028,1201 out.dcm"), HasSubstr("OW 0401\\0007 "));

  // The same filter is connected again with a default head. The window and slope of the first
  // recording must not linger in the second, and BitsStored goes back to the full 16.
  require(graph.connect(vgryType(2, 2)));
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG2000));
  graph.record({sample});
  Attributes file = attributesOf();
  EXPECT_EQ(file["BitsStored"], "US 16");
  EXPECT_FALSE(file.contains("WindowWidth") || file.contains("RescaleSlope"));
}

TEST_F(Files, AnApplicationsDataSetIsRecordedIntoUnlessLocked) {
  dcmSetMemoryMode(DCM_MEMORY_GLOBAL);
  CDicomDataSet own;
  AttributeWriter(own).setText(TAG_PATIENT_NAME, "Own^Patient");
  // With a copy the filter saves by itself and the application's data set stays without frames.
  // Without one the 3 frames go into `own`, no file appears, and the application does the saving.
  for (const BOOL copy : {TRUE, FALSE}) {
    WriterGraph graph(output, clip.type);
    require(graph.writer->SetDicomDS(reinterpret_cast<LONG_PTR>(&own), 0, /*autoSave=*/copy, copy));
    graph.run();
    // While the filter runs its data set cannot be exchanged. The call answers S_FALSE and
    // recording goes on with the one given before.
    EXPECT_EQ(graph.writer->SetDicomDS(0, 0, TRUE, FALSE), S_FALSE);
    for (const Bytes& sample : clip.samples) {
      require(graph.deliver(sample));
      require(graph.writer->LockDicomDS(TRUE));
      // A blank sample sent while the data set is locked is accepted but not recorded. Had it
      // been, black frames would stand between those of the clip, and the comparison of shown
      // pixels below would fail.
      require(graph.deliver(Bytes(sample.size())));
      require(graph.writer->LockDicomDS(FALSE));
    }
    graph.stop();
    EXPECT_EQ(own.GetFrameCount(nullptr), copy ? 0u : 3u);
    if (!copy) {
      EXPECT_THAT(dir.list(), testing::IsEmpty());
      ASSERT_EQ(own.SaveDS(output.c_str(), 0), DCM_SUCCESS);
    }
    EXPECT_EQ(attributesOf()["PatientName"], "PN [Own^Patient]");
    EXPECT_EQ(shownIn(), clip.shown);
    dir.run("rm out.dcm");
  }
}

TEST_F(Files, ADataSetUnlockedAfterRunTakesOnlyFramesThatItDescribes) {
  dcmSetMemoryMode(DCM_MEMORY_GLOBAL);
  CDicomDataSet own;
  WriterGraph graph(output, clip.type);
  require(graph.writer->SetDicomDS(reinterpret_cast<LONG_PTR>(&own), 0, /*autoSave=*/TRUE, FALSE));
  // The data set is locked while the run starts and unlocked before the frame arrives. The result
  // is handed back only after the stop, so a refused frame still ends its run and the next call
  // starts from a stopped filter.
  const auto recordOne = [&](int compression, const Bytes& sample) {
    require(graph.writer->put_CompressionFormat(compression));
    require(graph.writer->LockDicomDS(TRUE));
    graph.run();
    require(graph.writer->LockDicomDS(FALSE));
    const HRESULT result = graph.deliver(sample);
    graph.stop();
    return result;
  };
  // Three runs of one frame each add up in one data set, because they agree in type and
  // compression. The JPEG 2000 frame after them does not match what the data set says and is
  // refused, and the three earlier frames stay as they were.
  for (const Bytes& sample : clip.samples) EXPECT_EQ(recordOne(COMP_LOSSLESSJPEG, sample), S_OK);
  EXPECT_EQ(recordOne(COMP_JPEG2000, clip.samples[0]), S_FALSE);
  EXPECT_EQ(shownIn(), clip.shown);
}

TEST_F(Files, WhenTheDiskFillsTheApplicationHearsAndEarlierFramesAreSaved) {
  for (const int compression : {COMP_UNCOMPRESSED, COMP_LOSSLESSJPEG}) {
    WriterGraph graph(output, clip.type);
    require(graph.writer->put_CompressionFormat(compression));
    graph.run();
    for (const Bytes& sample : clip.samples) require(graph.deliver(sample));
    {
      // The fault lasts only for this block. Both frames are refused, yet the application gets one
      // abort event and not two. The disk has room again when the stop finishes the file, which
      // must then hold just the frames taken before.
      const InjectedFault full(Fault::fullDisk, 0, writerModule());
      EXPECT_EQ(graph.deliver(clip.samples[0]), S_FALSE);
      EXPECT_EQ(graph.deliver(clip.samples[0]), S_FALSE);
    }
    EXPECT_EQ(graph.countEvents(EC_ERRORABORT), 1);
    graph.stop();
    EXPECT_EQ(shownIn(), clip.shown);
  }
}

// The filter is driven directly, because Wine's graph does not survive a pin enumerator that cannot be made.
TEST_F(Files, AFailedAllocationInTheDllIsReportedOrHarmless) {
  WriterGraph graph(output, clip.type);
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
  bool struck = true;
  // Each pass lets one more allocation succeed before one fails: the first fails, then the second,
  // and so on. The loop ends with the first pass in which the fault finds nothing left to strike,
  // so the whole recording has been covered, and that last pass leaves the complete file checked
  // at the end.
  for (int skipped = 0; struck; ++skipped) {
    // Written anew in each pass, so that a run that fails can be seen to have left the older file
    // alone.
    dir.writeText("out.dcm", "earlier");
    uint32_t stored = 0;
    bool started = false;
    {
      const InjectedFault fault(Fault::allocation, skipped, writerModule());
      require(graph.source->Run(0));
      started = graph.filter->Run(0) == S_OK;
      while (started && stored < clip.samples.size() && graph.deliver(clip.samples[stored]) == S_OK) ++stored;
      require(graph.filter->Stop());
      require(graph.source->Stop());
      // This must be read inside the block, since the fault ends with it.
      struck = fault.struck();
    }
    CDicomDataSet file;
    // takeMessages stands first so that it is called in every pass. Behind the other condition it
    // could be skipped, and its messages would then count against the next pass.
    if (!takeMessages().empty() || !started) {
      EXPECT_EQ(dir.readText("out.dcm"), "earlier") << skipped;
    } else {
      ASSERT_EQ(file.LoadDS(output.c_str(), 0), DCM_SUCCESS) << skipped;
      // A recording without a complaint must hold exactly the frames that were accepted, even if a
      // failed allocation cut it short.
      EXPECT_EQ(file.GetFrameCount(nullptr), stored) << skipped;
    }
  }
  EXPECT_EQ(shownIn(), clip.shown);
}

// Nothing that the filter made and did not fill is left, beside the output or in the temporary directory.
TEST_F(Files, ARecordingThatCannotBeWrittenUnderItsNameGoesWholeToTheTemporaryDirectory) {
  enum class Trouble {
    fullDiskOverEarlierOutput,
    fullDiskForNewOutput,
    fullDiskOverUsersEmptyFile,
    folderGone,
    readOnlyFolder
  };
  const TemporaryDirectory temporary;
  for (const Trouble trouble : {Trouble::fullDiskOverEarlierOutput, Trouble::fullDiskForNewOutput,
                                Trouble::fullDiskOverUsersEmptyFile, Trouble::folderGone, Trouble::readOnlyFolder}) {
    SCOPED_TRACE(static_cast<int>(trouble));
    const bool hasEarlier = trouble == Trouble::fullDiskOverEarlierOutput || trouble == Trouble::readOnlyFolder;
    dir.run("mkdir sub");
    if (hasEarlier) dir.writeText("sub/out.dcm", "earlier");
    if (trouble == Trouble::fullDiskOverUsersEmptyFile) dir.writeText("sub/out.dcm", "");
    auto graph = std::make_unique<WriterGraph>(dir.path("sub/out.dcm"), clip.type);
    graph->run();
    for (const Bytes& sample : clip.samples) require(graph->deliver(sample));
    if (trouble == Trouble::folderGone) {
      // The graph pauses the filter on its way to a stop, which offers a temporary file. Without one the stop goes on.
      dir.run("rm -r sub");
      graph->control->Stop();
    } else if (trouble == Trouble::readOnlyFolder) {
      // Permissions do not bind the superuser, and an immutable folder needs one.
      const ScopeExit writable([&] { dir.run("chattr -i sub 2>/dev/null; chmod u+w sub"); });
      // The group with `|| true` lets the command succeed where chattr is not allowed. An ordinary
      // user is then held back by chmod alone, and the probe on the next line makes sure that one
      // of the two has worked.
      dir.run("chmod a-w sub && { chattr +i sub 2>/dev/null || true; }");
      ASSERT_NE(dir.tryRun("touch sub/probe").status, 0) << "the folder could not be made read-only";
      graph->stop();
    } else {
      // The write that fails is the first one after this line, during the stop. Later writes
      // succeed, which is why the temporary directory can still take the recording while the fault
      // is in force.
      const InjectedFault failure(Fault::write, 0, writerModule());
      graph->stop();
      EXPECT_TRUE(failure.struck());
    }
    graph.reset();  // and the data set's value store in the temporary directory with it
    std::vector<std::string> messages = takeMessages();
    // Only here are there two messages, because the offer of a temporary file comes before the
    // report. The offer is checked and dropped, so that the checks below serve all five cases.
    if (trouble == Trouble::folderGone) {
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_THAT(messages[0], StartsWith("Temp File: Invalid file path."));
      messages.erase(messages.begin());
    }
    ASSERT_EQ(messages.size(), 1u);
    const char* problem = trouble == Trouble::folderGone || trouble == Trouble::readOnlyFolder
                              ? "Error Generating Temp file name"
                              : "Error Writing DICOM file";
    EXPECT_THAT(messages[0], StartsWith(kError + problem + ".\nThe recording is saved instead as:\n"));
    const std::string savedAs = lastLineOf(messages[0]);
    EXPECT_THAT(fileNameOf(savedAs), AllOf(StartsWith("DIC"), EndsWith(".DIC")));
    // Exactly one file may be there, so a half-written attempt left behind would fail the test.
    // The file is moved away below, which empties the directory for the next case.
    EXPECT_THAT(temporary.dir.list(), ElementsAre(fileNameOf(savedAs)));
    if (hasEarlier) {
      EXPECT_EQ(dir.run("ls sub"), "out.dcm\n");
      EXPECT_EQ(dir.readText("sub/out.dcm"), "earlier");
    } else if (trouble == Trouble::fullDiskForNewOutput) {
      EXPECT_EQ(dir.run("ls sub"), "") << "the output that Pause made is gone";
    } else if (trouble == Trouble::fullDiskOverUsersEmptyFile) {
      EXPECT_EQ(dir.run("ls sub"), "out.dcm\n");
      EXPECT_EQ(dir.readText("sub/out.dcm"), "") << "the user's own file stays, as empty as it was";
    }
    dir.run("rm -rf sub");
    // MoveFileA does not replace an existing file, so out.dcm has to be removed at the end of each
    // pass.
    ASSERT_TRUE(MoveFileA(savedAs.c_str(), output.c_str()));
    EXPECT_EQ(shownIn(), clip.shown);
    dir.run("rm out.dcm");
  }
}

TEST_F(Files, ARecordingThatCannotBeWrittenAnywhereStaysWithTheFilter) {
  const TemporaryDirectory temporary;
  dir.writeText("out.dcm", "earlier");
  // Held by pointer so that the filter can be destroyed before the temporary directory is looked
  // at. While it lives, its data set may keep a file there.
  auto owned = std::make_unique<WriterGraph>(output, clip.type);
  WriterGraph& graph = *owned;
  graph.run();
  for (const Bytes& sample : clip.samples) require(graph.deliver(sample));
  {
    // The disk stays full for the whole stop, so neither the output's folder nor the temporary
    // directory can take the file. The older output must survive, with nothing new beside it.
    const InjectedFault full(Fault::fullDisk, 0, writerModule());
    graph.stop();
  }
  EXPECT_THAT(takeMessages(), ElementsAre(kError + "Error Writing DICOM file.\nThe recording could not be saved "
                                                   "anywhere. It stays with the filter, for the application to save, "
                                                   "until the next run."));
  EXPECT_THAT(dir.list(), ElementsAre("out.dcm"));
  EXPECT_EQ(dir.readText("out.dcm"), "earlier");

  dcmSetMemoryMode(DCM_MEMORY_GLOBAL);
  LONG_PTR kept = 0;
  // The data set still belongs to the filter, so it has to be saved before `owned` is reset and
  // before another run.
  require(graph.writer->get_DicomDS(&kept));
  ASSERT_NE(kept, 0);
  ASSERT_EQ(reinterpret_cast<CDicomDataSet*>(kept)->SaveDS(output.c_str(), 0), DCM_SUCCESS);
  EXPECT_EQ(shownIn(), clip.shown);
  owned.reset();
  EXPECT_THAT(temporary.dir.list(), testing::IsEmpty());
}

// A viewer holds the output open, and so it can be neither deleted nor replaced.
TEST_F(Files, AnOutputThatCannotBeReplacedLeavesTheRecordingBesideIt) {
  for (const bool ontoTemplate : {false, true}) {
    SCOPED_TRACE(ontoTemplate);
    if (ontoTemplate) {
      writeTemplate("out.dcm");
    } else {
      dir.writeText("out.dcm", "earlier");
    }
    const Bytes earlier = dir.read("out.dcm");
    WriterGraph graph(output, clip.type);
    if (ontoTemplate) require(graph.writer->put_DICOMTemplateFile(bstr(output).get()));
    {
      // Sharing for reading and writing but not for deletion lets the filter read the file, as it
      // must when this is also its template, but makes Windows refuse to delete or replace it. The
      // block ends after the recording, so the handle is open throughout the stop.
      const platform::File viewer(output.c_str(), {.sharing = platform::Sharing::readWrite});
      graph.record(clip.samples);
    }
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], StartsWith(kError + "Can't delete temp file.\nThe recording is saved instead as:\n"));
    const std::string savedAs = lastLineOf(messages[0]);
    const std::string besideName = fileNameOf(savedAs);
    EXPECT_EQ(dir.read("out.dcm"), earlier);
    EXPECT_THAT(dir.list(), ElementsAre(besideName, "out.dcm"));
    EXPECT_EQ(shownIn(besideName), clip.shown);
    dir.run("rm *");
  }
}

TEST_F(Files, WithoutAUsableOutputATemporaryFileIsOffered) {
  const TemporaryDirectory temporary;
  auto owned = std::make_unique<WriterGraph>("", clip.type);
  WriterGraph& graph = *owned;
  // Without an output name the question is put at Pause. The offer is not taken up here, so Pause
  // fails and no temporary file is left behind.
  EXPECT_EQ(graph.filter->Pause(), E_FAIL);
  EXPECT_THAT(takeMessages(),
              ElementsAre(StartsWith(
                  "Temp File: No output file assigned.\nDo you want to use the following temp file instead:\n")));
  EXPECT_THAT(temporary.dir.list(), testing::IsEmpty()) << "the name was refused";

  // A name in a folder that does not exist leads to the same offer with another first line. This
  // time the answer is yes, and the recording must go to the very path that the question named.
  require(graph.writer->put_OutputFileName(bstr(dir.path("missing/out.dcm")).get()));
  answerQuestionsWith(IDYES);
  graph.record(clip.samples);
  const std::string question = takeMessages().at(0);
  EXPECT_THAT(question, StartsWith("Temp File: Invalid file path.\n"));
  const std::string offered = question.substr(question.rfind('\n') + 1);
  EXPECT_TRUE(offered.ends_with(".DIC"));
  owned.reset();
  EXPECT_THAT(temporary.dir.list(), ElementsAre(fileNameOf(offered)));
  ASSERT_TRUE(MoveFileA(offered.c_str(), output.c_str()));
  EXPECT_EQ(shownIn(), clip.shown);
}

}  // namespace
}  // namespace vexo::test
