// The flat functions of presentation states and annotations.
#pragma once

#include "dicom/dataset/data_set.h"
#include "dicom/flat/forward.h"

namespace vexo {

// Presentation states
inline constexpr auto dcmSetPresentationInfo = flat::of<&CDicomDataSet::SetPresentationInfo>;
inline constexpr auto dcmGetPresentationInfo = flat::of<&CDicomDataSet::GetPresentationInfo>;
inline constexpr auto dcmGetNextItem = flat::of<&CDicomDataSet::GetNextItem>;
inline constexpr auto dcmIsSequenceEmpty = flat::of<&CDicomDataSet::IsSequenceEmpty>;
inline constexpr auto dcmAddReferencedImageFile = flat::of<&CDicomDataSet::AddReferencedImageFile>;
inline constexpr auto dcmAddReferencedImageDataSet = flat::of<&CDicomDataSet::AddReferencedImageDataSet>;
inline constexpr auto dcmIsSameStudyFile = flat::of<&CDicomDataSet::IsSameStudyFile>;
inline constexpr auto dcmIsSameStudy = flat::of<&CDicomDataSet::IsSameStudy>;
inline constexpr auto dcmGetFirstReferencedSeries = flat::of<&CDicomDataSet::GetFirstReferencedSeries>;
inline constexpr auto dcmCountReferencedImages = flat::of<&CDicomDataSet::CountReferencedImages>;
inline constexpr auto dcmGetReferencedImageItem = flat::of<&CDicomDataSet::GetReferencedImageItem>;
inline constexpr auto dcmFindReferencedImage = flat::of<&CDicomDataSet::FindReferencedImage>;
inline constexpr auto dcmDeleteReferencedImage = flat::of<&CDicomDataSet::DeleteReferencedImage>;
inline constexpr auto dcmDeleteAllReferencedSeries = flat::of<&CDicomDataSet::DeleteAllReferencedSeries>;
inline constexpr auto dcmAddGraphicLayer = flat::of<&CDicomDataSet::AddGraphicLayer>;
inline constexpr auto dcmGetGraphicLayer = flat::of<&CDicomDataSet::GetGraphicLayer>;
inline constexpr auto dcmSetGraphicLayer = flat::of<&CDicomDataSet::SetGraphicLayer>;
inline constexpr auto dcmCountGraphicLayers = flat::of<&CDicomDataSet::CountGraphicLayers>;
inline constexpr auto dcmFindGraphicLayer = flat::of<&CDicomDataSet::FindGraphicLayer>;
inline constexpr auto dcmGetGraphicLayerItem = flat::of<&CDicomDataSet::GetGraphicLayerItem>;
inline constexpr auto dcmFindGraphicLayerItem = flat::of<&CDicomDataSet::FindGraphicLayerItem>;
inline constexpr auto dcmDeleteGraphicLayer = flat::of<&CDicomDataSet::DeleteGraphicLayer>;
inline constexpr auto dcmDeleteGraphicLayerByName = flat::of<&CDicomDataSet::DeleteGraphicLayerByName>;
inline constexpr auto dcmDeleteAllGraphicLayers = flat::of<&CDicomDataSet::DeleteAllGraphicLayers>;
inline constexpr auto dcmAddGraphicAnnotation = flat::of<&CDicomDataSet::AddGraphicAnnotation>;
inline constexpr auto dcmGetFirstGraphicAnnotation = flat::of<&CDicomDataSet::GetFirstGraphicAnnotation>;
inline constexpr auto dcmGetAnnotationLayer = flat::of<&CDicomDataSet::GetAnnotationLayer>;
inline constexpr auto dcmSetAnnotationLayer = flat::of<&CDicomDataSet::SetAnnotationLayer>;
inline constexpr auto dcmGetDefaultLayer = flat::of<&CDicomDataSet::GetDefaultLayer>;
inline constexpr auto dcmAddAnnotationImage = flat::of<&CDicomDataSet::AddAnnotationImage>;
inline constexpr auto dcmCountAnnotationImages = flat::of<&CDicomDataSet::CountAnnotationImages>;
inline constexpr auto dcmGetAnnotationImage = flat::of<&CDicomDataSet::GetAnnotationImage>;
inline constexpr auto dcmFindAnnotationImage = flat::of<&CDicomDataSet::FindAnnotationImage>;
inline constexpr auto dcmDeleteAnnotationImage = flat::of<&CDicomDataSet::DeleteAnnotationImage>;
inline constexpr auto dcmDeleteAllAnnotationImages = flat::of<&CDicomDataSet::DeleteAllAnnotationImages>;
inline constexpr auto dcmClearAnnotationImages = flat::of<&CDicomDataSet::ClearAnnotationImages>;
inline constexpr auto dcmAddGraphicObject = flat::of<&CDicomDataSet::AddGraphicObject>;
inline constexpr auto dcmGetGraphicObject = flat::of<&CDicomDataSet::GetGraphicObject>;
inline constexpr auto dcmSetGraphicObject = flat::of<&CDicomDataSet::SetGraphicObject>;
inline constexpr auto dcmCountGraphicObjects = flat::of<&CDicomDataSet::CountGraphicObjects>;
inline constexpr auto dcmGetGraphicPointCount = flat::of<&CDicomDataSet::GetGraphicPointCount>;
inline constexpr auto dcmGetGraphicObjectItem = flat::of<&CDicomDataSet::GetGraphicObjectItem>;
inline constexpr auto dcmGetGraphicObjectLayer = flat::of<&CDicomDataSet::GetGraphicObjectLayer>;
inline constexpr auto dcmDeleteGraphicObject = flat::of<&CDicomDataSet::DeleteGraphicObject>;
inline constexpr auto dcmDeleteAllGraphicObjects = flat::of<&CDicomDataSet::DeleteAllGraphicObjects>;
inline constexpr auto dcmAddTextObject = flat::of<&CDicomDataSet::AddTextObject>;
inline constexpr auto dcmGetTextObject = flat::of<&CDicomDataSet::GetTextObject>;
inline constexpr auto dcmSetTextObject = flat::of<&CDicomDataSet::SetTextObject>;
inline constexpr auto dcmCountTextObjects = flat::of<&CDicomDataSet::CountTextObjects>;
inline constexpr auto dcmGetTextObjectItem = flat::of<&CDicomDataSet::GetTextObjectItem>;
inline constexpr auto dcmGetTextObjectLayer = flat::of<&CDicomDataSet::GetTextObjectLayer>;
inline constexpr auto dcmDeleteTextObject = flat::of<&CDicomDataSet::DeleteTextObject>;
inline constexpr auto dcmDeleteAllTextObjects = flat::of<&CDicomDataSet::DeleteAllTextObjects>;

// The annotation library
inline constexpr auto dcmConvertToAnnotation = flat::of<&CDicomDataSet::ConvertToAnnotation>;
inline constexpr auto dcmSetAnnotation = flat::of<&CDicomDataSet::SetAnnotation>;
inline constexpr auto dcmGetAnnotation = flat::of<&CDicomDataSet::GetAnnotation>;
inline constexpr auto dcmListAnnotations = flat::of<&CDicomDataSet::ListAnnotations>;
inline constexpr auto dcmDeleteAnnotation = flat::of<&CDicomDataSet::DeleteAnnotation>;
inline constexpr auto dcmFindAnnotationBlock = flat::of<&CDicomDataSet::FindAnnotationBlock>;
inline constexpr auto dcmIsAnnotationCreator = flat::of<&CDicomDataSet::IsAnnotationCreator>;
inline constexpr auto dcmCreateAnnotationBlock = flat::of<&CDicomDataSet::CreateAnnotationBlock>;

// The callback is installed for this one conversion. Afterwards the data set has none.
uint16_t WINAPI dcmConvertAnnotation(CDicomDataSet* dataSet, AnnotationObject object, DicomElement* annotation,
                                     DicomConversionCallback callback, UserData user, uint32_t reserved);

// Second names
inline constexpr auto dcmGetGraphicObjectCount = dcmCountGraphicObjects;
inline constexpr auto dcmDeleteGraphicObjects = dcmDeleteAllGraphicObjects;
inline constexpr auto dcmGetTextObjectCount = dcmCountTextObjects;
// Unlike dcmDeleteAllTextObjects, it refuses a null annotation.
uint16_t WINAPI dcmDeleteTextObjects(CDicomDataSet* dataSet, DicomElement* annotation);

}  // namespace vexo
