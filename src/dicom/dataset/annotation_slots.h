// The entry points of an annotation library outside the module. They are empty until a data set's owner fills them.
#pragma once

#include <cstdint>

#include "platform/module.h"
#include "platform/windows_types.h"

namespace vexo {

// A drawn object, known only to the annotation library.
using AnnotationObject = uintptr_t;

// What an entry point gives when it succeeds. The results of those that create, write or delete are not used.
inline constexpr uint32_t ANN_SUCCESS = 1;

// The types of object that can be converted
enum AnnotationType : uint32_t {
  ANN_LINE = 1,
  ANN_ELLIPSE = 4,
  ANN_OUTLINE = 5,
  ANN_SECOND_LINE = 8,
  ANN_POLYGON = 10,
  ANN_POLYLINE = 11,
  ANN_RECTANGLE = 12,
  ANN_TEXT = 15,
  ANN_POINT = 19,
  ANN_SECOND_OUTLINE = 20,
  ANN_CURVE = 24,
  ANN_CLOSED_CURVE = 25,
  ANN_TEXT_POINTER = 27,
};

inline constexpr uint32_t ANN_FILL_NONE = 0;
inline constexpr uint32_t ANN_FILL_SOLID = 2;

// A private block holds this many containers.
inline constexpr uint32_t DCM_ANNOTATION_CONTAINERS = 256;
// For DeleteAnnotation, as the index: the whole block.
inline constexpr int32_t DCM_ALL_CONTAINERS = -1;

struct AnnotationPoint {
  double x, y;

  bool operator==(const AnnotationPoint&) const = default;
};

struct AnnotationRect {
  double left, top, right, bottom;
};

struct DicomAnnotationSlots {
  // Containers of objects, as the bytes of the private block. The format is the annotation library's.
  uint32_t(WINAPI* getContainer)(const void* data, uint32_t length, void* out, uint32_t argument) = nullptr;
  // *data comes as the old bytes to merge with, or null. The data set frees whichever block is left there.
  uint32_t(WINAPI* setContainer)(void* container, uint32_t argument2, uint32_t argument3, HGLOBAL* data,
                                 uint32_t* length, BOOL merge) = nullptr;
  uint32_t(WINAPI* deleteFromContainer)(HGLOBAL data, uint32_t* length, uint32_t objectIndex) = nullptr;

  // ConvertAnnotation needs these seven.
  uint32_t(WINAPI* ReadObjectPoints)(AnnotationObject, AnnotationPoint* points) = nullptr;
  uint32_t(WINAPI* ReadObjectPointCount)(AnnotationObject, uint32_t* count) = nullptr;
  uint32_t(WINAPI* ReadObjectFillMode)(AnnotationObject, uint32_t* mode) = nullptr;
  uint32_t(WINAPI* ReadObjectTextLength)(AnnotationObject, uint32_t* length) = nullptr;  // without the terminator
  uint32_t(WINAPI* ReadObjectText)(AnnotationObject, char* text) = nullptr;
  uint32_t(WINAPI* ReadObjectRect)(AnnotationObject, RECT* rect, uint32_t flags) = nullptr;
  uint32_t(WINAPI* ReadObjectType)(AnnotationObject, uint32_t* type) = nullptr;

  // ConvertToAnnotation needs these six, though it never calls the reserved one.
  uint32_t(WINAPI* CreateObject)(uint32_t type, AnnotationObject* object) = nullptr;
  uint32_t(WINAPI* WriteObjectPoints)(AnnotationObject, const AnnotationPoint* points, uint32_t count) = nullptr;
  platform::AnyFunction reservedWrite = nullptr;
  uint32_t(WINAPI* WriteObjectRect)(AnnotationObject, const AnnotationRect* rect) = nullptr;
  uint32_t(WINAPI* WriteObjectFillMode)(AnnotationObject, uint32_t mode, uint32_t flags) = nullptr;
  uint32_t(WINAPI* WriteObjectText)(AnnotationObject, const char* text, uint32_t flags) = nullptr;

  platform::AnyFunction reserved = nullptr;

  bool readsObjects() const {
    return ReadObjectPoints && ReadObjectPointCount && ReadObjectFillMode && ReadObjectTextLength && ReadObjectText &&
           ReadObjectRect && ReadObjectType;
  }
  bool writesObjects() const {
    return CreateObject && WriteObjectPoints && reservedWrite && WriteObjectRect && WriteObjectFillMode &&
           WriteObjectText;
  }
};

}  // namespace vexo
