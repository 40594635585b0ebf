// The flat functions of a data set's frames, LUTs and overlays.
#pragma once

#include "dicom/dataset/data_set.h"
#include "dicom/flat/forward.h"

namespace vexo {

// Frames as bytes
inline constexpr auto dcmGetImageInfo = flat::of<&CDicomDataSet::GetImageInfo>;
inline constexpr auto dcmGetFrameInfo = flat::of<&CDicomDataSet::GetFrameInfo>;
inline constexpr auto dcmGetFrameCount = flat::of<&CDicomDataSet::GetFrameCount>;
inline constexpr auto dcmCheckFrames = flat::of<&CDicomDataSet::CheckFrames>;
inline constexpr auto dcmReadFrameBytes = flat::of<&CDicomDataSet::ReadFrameBytes>;
inline constexpr auto dcmDeleteFrame = flat::of<&CDicomDataSet::DeleteFrame>;
inline constexpr auto dcmDeleteFrames = flat::of<&CDicomDataSet::DeleteFrames>;
inline constexpr auto dcmRebuildOffsetTable = flat::of<&CDicomDataSet::RebuildOffsetTable>;

// Frames as bitmaps
inline constexpr auto dcmDecodeFrame = flat::of<&CDicomDataSet::DecodeFrame>;
inline constexpr auto dcmGetFrame = flat::of<&CDicomDataSet::GetFrame>;
inline constexpr auto dcmGetFrames = flat::of<&CDicomDataSet::GetFrames>;
inline constexpr auto dcmEncodeFrame = flat::of<&CDicomDataSet::EncodeFrame>;
inline constexpr auto dcmInsertFrame = flat::of<&CDicomDataSet::InsertFrame>;
inline constexpr auto dcmInsertFrames = flat::of<&CDicomDataSet::InsertFrames>;
inline constexpr auto dcmSetFrame = flat::of<&CDicomDataSet::SetFrame>;
inline constexpr auto dcmSetFrames = flat::of<&CDicomDataSet::SetFrames>;
inline constexpr auto dcmBuildPixelModule = flat::of<&CDicomDataSet::BuildPixelModule>;
inline constexpr auto dcmEncodeJpegFrame = flat::of<&CDicomDataSet::EncodeJpegFrame>;
inline constexpr auto dcmEncodeJ2kFrame = flat::of<&CDicomDataSet::EncodeJ2kFrame>;

// Another transfer syntax
inline constexpr auto dcmChangeTransferSyntax = flat::of<&CDicomDataSet::ChangeTransferSyntax>;
inline constexpr auto dcmChangeTransferSyntaxByIndex = flat::of<&CDicomDataSet::ChangeTransferSyntaxByIndex>;
inline constexpr auto dcmCompressPixelData = flat::of<&CDicomDataSet::CompressPixelData>;
inline constexpr auto dcmDecompressPixelData = flat::of<&CDicomDataSet::DecompressPixelData>;

// JPEG 2000 options
inline constexpr auto dcmGetJ2kOptions = flat::of<&CDicomDataSet::GetJ2kOptions>;
inline constexpr auto dcmSetJ2kOptions = flat::of<&CDicomDataSet::SetJ2kOptions>;

// LUTs and windows
inline constexpr auto dcmGetModalityLut = flat::of<&CDicomDataSet::GetModalityLut>;
inline constexpr auto dcmGetModalityLutData = flat::of<&CDicomDataSet::GetModalityLutData>;
inline constexpr auto dcmSetModalityLut = flat::of<&CDicomDataSet::SetModalityLut>;
inline constexpr auto dcmGetPaletteLut = flat::of<&CDicomDataSet::GetPaletteLut>;
inline constexpr auto dcmGetPaletteLutData = flat::of<&CDicomDataSet::GetPaletteLutData>;
inline constexpr auto dcmSetPaletteLut = flat::of<&CDicomDataSet::SetPaletteLut>;
inline constexpr auto dcmSetPaletteLutData = flat::of<&CDicomDataSet::SetPaletteLutData>;
inline constexpr auto dcmDeletePaletteLut = flat::of<&CDicomDataSet::DeletePaletteLut>;
inline constexpr auto dcmDeletePresentationAttributes = flat::of<&CDicomDataSet::DeletePresentationAttributes>;
inline constexpr auto dcmGetWindowCount = flat::of<&CDicomDataSet::GetWindowCount>;
inline constexpr auto dcmGetWindow = flat::of<&CDicomDataSet::GetWindow>;
inline constexpr auto dcmSetWindow = flat::of<&CDicomDataSet::SetWindow>;
inline constexpr auto dcmDeleteWindow = flat::of<&CDicomDataSet::DeleteWindow>;
inline constexpr auto dcmGetVoiLutCount = flat::of<&CDicomDataSet::GetVoiLutCount>;
inline constexpr auto dcmGetVoiLut = flat::of<&CDicomDataSet::GetVoiLut>;
inline constexpr auto dcmGetVoiLutData = flat::of<&CDicomDataSet::GetVoiLutData>;
inline constexpr auto dcmSetVoiLut = flat::of<&CDicomDataSet::SetVoiLut>;
inline constexpr auto dcmDeleteVoiLut = flat::of<&CDicomDataSet::DeleteVoiLut>;
inline constexpr auto dcmReadLutDescriptor = flat::of<&CDicomDataSet::ReadLutDescriptor>;
inline constexpr auto dcmWriteLutDescriptor = flat::of<&CDicomDataSet::WriteLutDescriptor>;
inline constexpr auto dcmConvertGrayToPresentation = flat::of<&CDicomDataSet::ConvertGrayToPresentation>;
inline constexpr auto dcmConvertLutToPalette = flat::of<&CDicomDataSet::ConvertLutToPalette>;

// Overlays
inline constexpr auto dcmGetOverlayCount = flat::of<&CDicomDataSet::GetOverlayCount>;
inline constexpr auto dcmGetOverlayAttributes = flat::of<&CDicomDataSet::GetOverlayAttributes>;
inline constexpr auto dcmGetOverlayActivationLayer = flat::of<&CDicomDataSet::GetOverlayActivationLayer>;
inline constexpr auto dcmGetOverlayBitmap = flat::of<&CDicomDataSet::GetOverlayBitmap>;
inline constexpr auto dcmGetOverlayBitmaps = flat::of<&CDicomDataSet::GetOverlayBitmaps>;
inline constexpr auto dcmSetOverlayAttributes = flat::of<&CDicomDataSet::SetOverlayAttributes>;
inline constexpr auto dcmSetOverlayBitmap = flat::of<&CDicomDataSet::SetOverlayBitmap>;
inline constexpr auto dcmSetOverlayBitmaps = flat::of<&CDicomDataSet::SetOverlayBitmaps>;
inline constexpr auto dcmDeleteOverlay = flat::of<&CDicomDataSet::DeleteOverlay>;
inline constexpr auto dcmDeleteAllOverlays = flat::of<&CDicomDataSet::DeleteAllOverlays>;
inline constexpr auto dcmStoreBitmapOverlays = flat::of<&CDicomDataSet::StoreBitmapOverlays>;

}  // namespace vexo
