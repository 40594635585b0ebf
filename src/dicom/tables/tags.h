// The tags that code asks for by name: the group in the high half, the element number in the low.
#pragma once

#include <cstdint>

namespace vexo {

constexpr uint32_t makeTag(uint16_t group, uint16_t element) { return uint32_t{group} << 16 | element; }
constexpr uint16_t groupOf(uint32_t tag) { return static_cast<uint16_t>(tag >> 16); }
constexpr uint16_t elementOf(uint32_t tag) { return static_cast<uint16_t>(tag); }

inline constexpr uint16_t DCM_META_GROUP = 0x0002;
inline constexpr uint16_t DCM_ITEM_GROUP = 0xFFFE;

// Curves (50xx) and overlays (60xx) repeat. Their tags are given for the first group, and compared under this mask.
inline constexpr uint32_t DCM_REPEATING_GROUP_MASK = 0xFF00FFFF;

inline constexpr uint32_t TAG_AFFECTED_SOP_CLASS_UID = 0x00000002;
inline constexpr uint32_t TAG_REQUESTED_SOP_CLASS_UID = 0x00000003;
inline constexpr uint32_t TAG_COMMAND_FIELD = 0x00000100;
inline constexpr uint32_t TAG_MESSAGE_ID = 0x00000110;
inline constexpr uint32_t TAG_MESSAGE_ID_BEING_RESPONDED_TO = 0x00000120;
inline constexpr uint32_t TAG_MOVE_DESTINATION = 0x00000600;
inline constexpr uint32_t TAG_PRIORITY = 0x00000700;
inline constexpr uint32_t TAG_COMMAND_DATA_SET_TYPE = 0x00000800;
inline constexpr uint32_t TAG_STATUS = 0x00000900;
inline constexpr uint32_t TAG_AFFECTED_SOP_INSTANCE_UID = 0x00001000;
inline constexpr uint32_t TAG_REQUESTED_SOP_INSTANCE_UID = 0x00001001;
inline constexpr uint32_t TAG_EVENT_TYPE_ID = 0x00001002;
inline constexpr uint32_t TAG_ATTRIBUTE_IDENTIFIER_LIST = 0x00001005;
inline constexpr uint32_t TAG_ACTION_TYPE_ID = 0x00001008;
inline constexpr uint32_t TAG_NUMBER_OF_REMAINING_SUBOPERATIONS = 0x00001020;
inline constexpr uint32_t TAG_NUMBER_OF_COMPLETED_SUBOPERATIONS = 0x00001021;
inline constexpr uint32_t TAG_NUMBER_OF_FAILED_SUBOPERATIONS = 0x00001022;
inline constexpr uint32_t TAG_NUMBER_OF_WARNING_SUBOPERATIONS = 0x00001023;
inline constexpr uint32_t TAG_MOVE_ORIGINATOR_APPLICATION_ENTITY_TITLE = 0x00001030;
inline constexpr uint32_t TAG_MOVE_ORIGINATOR_MESSAGE_ID = 0x00001031;

inline constexpr uint32_t TAG_FILE_META_INFORMATION_VERSION = 0x00020001;
inline constexpr uint32_t TAG_MEDIA_STORAGE_SOP_CLASS_UID = 0x00020002;
inline constexpr uint32_t TAG_MEDIA_STORAGE_SOP_INSTANCE_UID = 0x00020003;
inline constexpr uint32_t TAG_TRANSFER_SYNTAX_UID = 0x00020010;
inline constexpr uint32_t TAG_IMPLEMENTATION_CLASS_UID = 0x00020012;
inline constexpr uint32_t TAG_IMPLEMENTATION_VERSION_NAME = 0x00020013;
inline constexpr uint32_t TAG_SOURCE_APPLICATION_ENTITY_TITLE = 0x00020016;
inline constexpr uint32_t TAG_PRIVATE_INFORMATION_CREATOR_UID = 0x00020100;
inline constexpr uint32_t TAG_PRIVATE_INFORMATION = 0x00020102;

inline constexpr uint32_t TAG_FILE_SET_ID = 0x00041130;
inline constexpr uint32_t TAG_FILE_SET_DESCRIPTOR_FILE_ID = 0x00041141;
inline constexpr uint32_t TAG_SPECIFIC_CHARACTER_SET_OF_FILE_SET_DESCRIPTOR_FILE = 0x00041142;
inline constexpr uint32_t TAG_FIRST_ROOT_RECORD_OFFSET = 0x00041200;
inline constexpr uint32_t TAG_LAST_ROOT_RECORD_OFFSET = 0x00041202;
inline constexpr uint32_t TAG_FILE_SET_CONSISTENCY_FLAG = 0x00041212;
inline constexpr uint32_t TAG_DIRECTORY_RECORD_SEQUENCE = 0x00041220;
inline constexpr uint32_t TAG_NEXT_RECORD_OFFSET = 0x00041400;
inline constexpr uint32_t TAG_RECORD_IN_USE_FLAG = 0x00041410;
inline constexpr uint32_t TAG_LOWER_LEVEL_RECORD_OFFSET = 0x00041420;
inline constexpr uint32_t TAG_DIRECTORY_RECORD_TYPE = 0x00041430;
inline constexpr uint32_t TAG_PRIVATE_RECORD_UID = 0x00041432;
inline constexpr uint32_t TAG_REFERENCED_FILE_ID = 0x00041500;
inline constexpr uint32_t TAG_MRDR_DIRECTORY_RECORD_OFFSET = 0x00041504;
inline constexpr uint32_t TAG_REFERENCED_SOP_CLASS_UID_IN_FILE = 0x00041510;
inline constexpr uint32_t TAG_REFERENCED_SOP_INSTANCE_UID_IN_FILE = 0x00041511;
inline constexpr uint32_t TAG_REFERENCED_TRANSFER_SYNTAX_UID_IN_FILE = 0x00041512;
inline constexpr uint32_t TAG_NUMBER_OF_REFERENCES = 0x00041600;

inline constexpr uint32_t TAG_SPECIFIC_CHARACTER_SET = 0x00080005;
inline constexpr uint32_t TAG_IMAGE_TYPE = 0x00080008;
inline constexpr uint32_t TAG_SOP_CLASS_UID = 0x00080016;
inline constexpr uint32_t TAG_SOP_INSTANCE_UID = 0x00080018;
inline constexpr uint32_t TAG_STUDY_DATE = 0x00080020;
inline constexpr uint32_t TAG_CONTENT_DATE = 0x00080023;
inline constexpr uint32_t TAG_STUDY_TIME = 0x00080030;
inline constexpr uint32_t TAG_CONTENT_TIME = 0x00080033;
inline constexpr uint32_t TAG_ACCESSION_NUMBER = 0x00080050;
inline constexpr uint32_t TAG_MODALITY = 0x00080060;
inline constexpr uint32_t TAG_CONVERSION_TYPE = 0x00080064;
inline constexpr uint32_t TAG_MANUFACTURER = 0x00080070;
inline constexpr uint32_t TAG_REFERRING_PHYSICIAN_NAME = 0x00080090;
inline constexpr uint32_t TAG_REFERENCED_SERIES_SEQUENCE = 0x00081115;
inline constexpr uint32_t TAG_REFERENCED_IMAGE_SEQUENCE = 0x00081140;
inline constexpr uint32_t TAG_REFERENCED_SOP_CLASS_UID = 0x00081150;
inline constexpr uint32_t TAG_REFERENCED_SOP_INSTANCE_UID = 0x00081155;
inline constexpr uint32_t TAG_REFERENCED_FRAME_NUMBER = 0x00081160;

inline constexpr uint32_t TAG_PATIENT_NAME = 0x00100010;
inline constexpr uint32_t TAG_PATIENT_ID = 0x00100020;
inline constexpr uint32_t TAG_PATIENT_BIRTH_DATE = 0x00100030;
inline constexpr uint32_t TAG_PATIENT_SEX = 0x00100040;

inline constexpr uint32_t TAG_CINE_RATE = 0x00180040;
inline constexpr uint32_t TAG_DATE_OF_SECONDARY_CAPTURE = 0x00181012;
inline constexpr uint32_t TAG_TIME_OF_SECONDARY_CAPTURE = 0x00181014;
inline constexpr uint32_t TAG_SECONDARY_CAPTURE_DEVICE_MANUFACTURER = 0x00181016;
inline constexpr uint32_t TAG_SECONDARY_CAPTURE_DEVICE_MANUFACTURER_MODEL_NAME = 0x00181018;
inline constexpr uint32_t TAG_SECONDARY_CAPTURE_DEVICE_SOFTWARE_VERSIONS = 0x00181019;
inline constexpr uint32_t TAG_VIDEO_IMAGE_FORMAT_ACQUIRED = 0x00181022;
inline constexpr uint32_t TAG_FRAME_TIME = 0x00181063;
inline constexpr uint32_t TAG_FRAME_TIME_VECTOR = 0x00181065;

inline constexpr uint32_t TAG_STUDY_INSTANCE_UID = 0x0020000D;
inline constexpr uint32_t TAG_SERIES_INSTANCE_UID = 0x0020000E;
inline constexpr uint32_t TAG_STUDY_ID = 0x00200010;
inline constexpr uint32_t TAG_SERIES_NUMBER = 0x00200011;
inline constexpr uint32_t TAG_INSTANCE_NUMBER = 0x00200013;
inline constexpr uint32_t TAG_PATIENT_ORIENTATION = 0x00200020;
inline constexpr uint32_t TAG_LATERALITY = 0x00200060;

inline constexpr uint32_t TAG_SAMPLES_PER_PIXEL = 0x00280002;
inline constexpr uint32_t TAG_PHOTOMETRIC_INTERPRETATION = 0x00280004;
inline constexpr uint32_t TAG_PLANAR_CONFIGURATION = 0x00280006;
inline constexpr uint32_t TAG_NUMBER_OF_FRAMES = 0x00280008;
inline constexpr uint32_t TAG_FRAME_INCREMENT_POINTER = 0x00280009;
inline constexpr uint32_t TAG_ROWS = 0x00280010;
inline constexpr uint32_t TAG_COLUMNS = 0x00280011;
inline constexpr uint32_t TAG_PIXEL_SPACING = 0x00280030;
inline constexpr uint32_t TAG_PIXEL_ASPECT_RATIO = 0x00280034;
inline constexpr uint32_t TAG_BITS_ALLOCATED = 0x00280100;
inline constexpr uint32_t TAG_BITS_STORED = 0x00280101;
inline constexpr uint32_t TAG_HIGH_BIT = 0x00280102;
inline constexpr uint32_t TAG_PIXEL_REPRESENTATION = 0x00280103;
inline constexpr uint32_t TAG_SMALLEST_VALID_PIXEL_VALUE = 0x00280104;
inline constexpr uint32_t TAG_LARGEST_VALID_PIXEL_VALUE = 0x00280105;
inline constexpr uint32_t TAG_SMALLEST_IMAGE_PIXEL_VALUE = 0x00280106;
inline constexpr uint32_t TAG_LARGEST_IMAGE_PIXEL_VALUE = 0x00280107;
inline constexpr uint32_t TAG_SMALLEST_PIXEL_VALUE_IN_SERIES = 0x00280108;
inline constexpr uint32_t TAG_LARGEST_PIXEL_VALUE_IN_SERIES = 0x00280109;
inline constexpr uint32_t TAG_PIXEL_PADDING_VALUE = 0x00280120;
inline constexpr uint32_t TAG_PIXEL_PADDING_RANGE_LIMIT = 0x00280121;
inline constexpr uint32_t TAG_WINDOW_CENTER = 0x00281050;
inline constexpr uint32_t TAG_WINDOW_WIDTH = 0x00281051;
inline constexpr uint32_t TAG_RESCALE_INTERCEPT = 0x00281052;
inline constexpr uint32_t TAG_RESCALE_SLOPE = 0x00281053;
inline constexpr uint32_t TAG_RESCALE_TYPE = 0x00281054;
inline constexpr uint32_t TAG_WINDOW_CENTER_WIDTH_EXPLANATION = 0x00281055;
inline constexpr uint32_t TAG_VOI_LUT_FUNCTION = 0x00281056;
inline constexpr uint32_t TAG_RED_PALETTE_DESCRIPTOR = 0x00281101;
inline constexpr uint32_t TAG_GREEN_PALETTE_DESCRIPTOR = 0x00281102;
inline constexpr uint32_t TAG_BLUE_PALETTE_DESCRIPTOR = 0x00281103;
inline constexpr uint32_t TAG_PALETTE_UID = 0x00281199;
inline constexpr uint32_t TAG_RED_PALETTE_DATA = 0x00281201;
inline constexpr uint32_t TAG_GREEN_PALETTE_DATA = 0x00281202;
inline constexpr uint32_t TAG_BLUE_PALETTE_DATA = 0x00281203;
inline constexpr uint32_t TAG_SEGMENTED_RED_PALETTE_DATA = 0x00281221;
inline constexpr uint32_t TAG_SEGMENTED_GREEN_PALETTE_DATA = 0x00281222;
inline constexpr uint32_t TAG_SEGMENTED_BLUE_PALETTE_DATA = 0x00281223;
inline constexpr uint32_t TAG_ICC_PROFILE = 0x00282000;
inline constexpr uint32_t TAG_LOSSY_IMAGE_COMPRESSION = 0x00282110;
inline constexpr uint32_t TAG_LOSSY_IMAGE_COMPRESSION_RATIO = 0x00282112;
inline constexpr uint32_t TAG_LOSSY_IMAGE_COMPRESSION_METHOD = 0x00282114;
inline constexpr uint32_t TAG_MODALITY_LUT_SEQUENCE = 0x00283000;
inline constexpr uint32_t TAG_LUT_DESCRIPTOR = 0x00283002;
inline constexpr uint32_t TAG_LUT_EXPLANATION = 0x00283003;
inline constexpr uint32_t TAG_MODALITY_LUT_TYPE = 0x00283004;
inline constexpr uint32_t TAG_LUT_DATA = 0x00283006;
inline constexpr uint32_t TAG_VOI_LUT_SEQUENCE = 0x00283010;
inline constexpr uint32_t TAG_PIXEL_DATA_PROVIDER_URL = 0x00287FE0;

inline constexpr uint32_t TAG_TIME_SLOT_VECTOR = 0x00540070;
inline constexpr uint32_t TAG_SLICE_VECTOR = 0x00540080;
inline constexpr uint32_t TAG_NUMBER_OF_SLICES = 0x00540081;

inline constexpr uint32_t TAG_GRAPHIC_ANNOTATION_SEQUENCE = 0x00700001;
inline constexpr uint32_t TAG_GRAPHIC_LAYER = 0x00700002;
inline constexpr uint32_t TAG_BOUNDING_BOX_ANNOTATION_UNITS = 0x00700003;
inline constexpr uint32_t TAG_ANCHOR_POINT_ANNOTATION_UNITS = 0x00700004;
inline constexpr uint32_t TAG_GRAPHIC_ANNOTATION_UNITS = 0x00700005;
inline constexpr uint32_t TAG_UNFORMATTED_TEXT_VALUE = 0x00700006;
inline constexpr uint32_t TAG_TEXT_OBJECT_SEQUENCE = 0x00700008;
inline constexpr uint32_t TAG_GRAPHIC_OBJECT_SEQUENCE = 0x00700009;
inline constexpr uint32_t TAG_BOUNDING_BOX_TOP_LEFT_HAND_CORNER = 0x00700010;
inline constexpr uint32_t TAG_BOUNDING_BOX_BOTTOM_RIGHT_HAND_CORNER = 0x00700011;
inline constexpr uint32_t TAG_BOUNDING_BOX_TEXT_HORIZONTAL_JUSTIFICATION = 0x00700012;
inline constexpr uint32_t TAG_ANCHOR_POINT = 0x00700014;
inline constexpr uint32_t TAG_ANCHOR_POINT_VISIBILITY = 0x00700015;
inline constexpr uint32_t TAG_GRAPHIC_DIMENSIONS = 0x00700020;
inline constexpr uint32_t TAG_NUMBER_OF_GRAPHIC_POINTS = 0x00700021;
inline constexpr uint32_t TAG_GRAPHIC_DATA = 0x00700022;
inline constexpr uint32_t TAG_GRAPHIC_TYPE = 0x00700023;
inline constexpr uint32_t TAG_GRAPHIC_FILLED = 0x00700024;
inline constexpr uint32_t TAG_GRAPHIC_LAYER_SEQUENCE = 0x00700060;
inline constexpr uint32_t TAG_GRAPHIC_LAYER_ORDER = 0x00700062;
inline constexpr uint32_t TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_GRAYSCALE_VALUE = 0x00700066;
inline constexpr uint32_t TAG_GRAPHIC_LAYER_RECOMMENDED_DISPLAY_RGB_VALUE = 0x00700067;
inline constexpr uint32_t TAG_GRAPHIC_LAYER_DESCRIPTION = 0x00700068;
inline constexpr uint32_t TAG_CONTENT_LABEL = 0x00700080;
inline constexpr uint32_t TAG_CONTENT_DESCRIPTION = 0x00700081;
inline constexpr uint32_t TAG_PRESENTATION_CREATION_DATE = 0x00700082;
inline constexpr uint32_t TAG_PRESENTATION_CREATION_TIME = 0x00700083;
inline constexpr uint32_t TAG_CONTENT_CREATOR_NAME = 0x00700084;

inline constexpr uint32_t TAG_ICON_IMAGE_SEQUENCE = 0x00880200;

inline constexpr uint32_t TAG_PRESENTATION_LUT_SHAPE = 0x20500020;

inline constexpr uint32_t TAG_DATA_VALUE_REPRESENTATION = 0x50000103;
inline constexpr uint32_t TAG_AUDIO_SAMPLE_FORMAT = 0x50002002;
inline constexpr uint32_t TAG_AUDIO_SAMPLE_DATA = 0x5000200C;
inline constexpr uint32_t TAG_CURVE_DATA = 0x50003000;

inline constexpr uint32_t TAG_OVERLAY_ROWS = 0x60000010;
inline constexpr uint32_t TAG_OVERLAY_COLUMNS = 0x60000011;
inline constexpr uint32_t TAG_OVERLAY_PLANES = 0x60000012;
inline constexpr uint32_t TAG_NUMBER_OF_FRAMES_IN_OVERLAY = 0x60000015;
inline constexpr uint32_t TAG_OVERLAY_DESCRIPTION = 0x60000022;
inline constexpr uint32_t TAG_OVERLAY_TYPE = 0x60000040;
inline constexpr uint32_t TAG_OVERLAY_SUBTYPE = 0x60000045;
inline constexpr uint32_t TAG_OVERLAY_ORIGIN = 0x60000050;
inline constexpr uint32_t TAG_IMAGE_FRAME_ORIGIN = 0x60000051;
inline constexpr uint32_t TAG_OVERLAY_PLANE_ORIGIN = 0x60000052;
inline constexpr uint32_t TAG_OVERLAY_BITS_ALLOCATED = 0x60000100;
inline constexpr uint32_t TAG_OVERLAY_BIT_POSITION = 0x60000102;
inline constexpr uint32_t TAG_OVERLAY_ACTIVATION_LAYER = 0x60001001;
inline constexpr uint32_t TAG_OVERLAY_DESCRIPTOR_GRAY = 0x60001100;
inline constexpr uint32_t TAG_OVERLAY_DESCRIPTOR_RED = 0x60001101;
inline constexpr uint32_t TAG_OVERLAY_DESCRIPTOR_GREEN = 0x60001102;
inline constexpr uint32_t TAG_OVERLAY_DESCRIPTOR_BLUE = 0x60001103;
inline constexpr uint32_t TAG_OVERLAYS_GRAY = 0x60001200;
inline constexpr uint32_t TAG_OVERLAYS_RED = 0x60001201;
inline constexpr uint32_t TAG_OVERLAYS_GREEN = 0x60001202;
inline constexpr uint32_t TAG_OVERLAYS_BLUE = 0x60001203;
inline constexpr uint32_t TAG_ROI_AREA = 0x60001301;
inline constexpr uint32_t TAG_ROI_MEAN = 0x60001302;
inline constexpr uint32_t TAG_ROI_STANDARD_DEVIATION = 0x60001303;
inline constexpr uint32_t TAG_OVERLAY_LABEL = 0x60001500;
inline constexpr uint32_t TAG_OVERLAY_DATA = 0x60003000;

inline constexpr uint32_t TAG_EXTENDED_OFFSET_TABLE = 0x7FE00001;
inline constexpr uint32_t TAG_EXTENDED_OFFSET_TABLE_LENGTHS = 0x7FE00002;
inline constexpr uint32_t TAG_PIXEL_DATA = 0x7FE00010;

inline constexpr uint32_t TAG_DATA_SET_TRAILING_PADDING = 0xFFFCFFFC;

inline constexpr uint32_t TAG_ITEM = 0xFFFEE000;
inline constexpr uint32_t TAG_ITEM_DELIMITER = 0xFFFEE00D;
inline constexpr uint32_t TAG_SEQUENCE_DELIMITER = 0xFFFEE0DD;

constexpr bool isDelimiter(uint32_t tag) { return tag == TAG_ITEM_DELIMITER || tag == TAG_SEQUENCE_DELIMITER; }

// These belong to a file's encoding and not to its data set: the reader drops them, and the writer makes its own.
constexpr bool isFraming(uint32_t tag) {
  return elementOf(tag) == 0 || isDelimiter(tag) || tag == TAG_DATA_SET_TRAILING_PADDING;
}

// Whether the element holds the position of a directory record in the file.
constexpr bool isDirectoryOffset(uint32_t tag) {
  return tag == TAG_FIRST_ROOT_RECORD_OFFSET || tag == TAG_LAST_ROOT_RECORD_OFFSET || tag == TAG_NEXT_RECORD_OFFSET ||
         tag == TAG_LOWER_LEVEL_RECORD_OFFSET || tag == TAG_MRDR_DIRECTORY_RECORD_OFFSET;
}

}  // namespace vexo
