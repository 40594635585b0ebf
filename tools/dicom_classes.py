"""The hand-written input of generate-dicom-tables: the 106 classes, and the modules that the standard has retired."""

# Tags in the order of the standard's table. Each ">" is a level of nesting; a type other than 3 follows a colon.
REFERENCE = ">00081150:1 >00081155:1"
CODE = ">00080100:1 >00080102:1 >00080103:1C >00080104:1"
PIXELS = (">00280002:1 >00280004:1 >00280006:1C >00280010:1 >00280011:1 >00280034:1C >00280100:1 >00280101:1 "
          ">00280102:1 >00280103:1 >7FE00010:1")
BOX_CONTENT = ">20100060 >20100080 >20100150"
RETIRED_MODULES = {
    "Overlay Identification": f"00200022:2 00080024 00080034 00081140 {REFERENCE}",
    "Curve Identification": f"00200024:2 00080025 00080035 00081140 {REFERENCE} 00081130 {REFERENCE} "
                            f"00081145 {REFERENCE}",
    "Curve": "50000005:1 50000010:1 50000020:1 50000103:1 50003000:1 50000022 50000030 50000040 50000104 50000105 "
             f"50000106 50000110:1C 50000112:1C 50000114:1C 50002500 50002600 {REFERENCE} >50002610:1",
    "Audio": "50002000:1 50002002:1 50002004:1 50002006:1 50002008:1 5000200A:1 5000200C:1 "
             f"00081140 {REFERENCE} 5000200E",
    "PET Curve": "50000005:1 50000020:1 50000030:1C 50000040:1 00541400:1C 00541401:1C",
    "LUT Identification": f"00200026:2 00081140 {REFERENCE}",
    "Study Content": "00200010:2 0020000D:1 00081115:1 >0020000E:1 >00080054:2C >00880130:2C >00880140:2C "
                     ">00081140:1 >>00081150:1 >>00081155:1 >>00080054:2C >>00880130:2C >>00880140:2C",
    "Patient Summary": "00100010:2 00100020:2",
    "Biplane Sequence": "00280110 00280111",
    "Biplane Overlay": "60000012:1 60000015:1C 60000052",
    "Hardcopy Equipment": "00080060:1 00181017 0018101B 0018101A 00181011",
    "Hardcopy Grayscale Image": "00280004:1 00280002:1 00280100:1 00280101:1 00280102:1 00280103:1",
    "Hardcopy Color Image": "00280004:1 00280002:1 00280006:1 00280100:1 00280101:1 00280102:1 00280103:1",
    "Printer Characteristics": f"21300010:1 {REFERENCE} 21300015:2 >00080070 >00081090 >00181000 >21100030",
    "Film Box": f"21300030:1 >20100010:1 >20100030 >20100040:2 >20100050:2 {BOX_CONTENT} >20100100 >20100110 "
                ">20100120 >20100130 >20100140 >2010015E >20100160 >20500500:1C >>00081150:1 >>00081155:1",
    "Image Box List": f"21300040:1 >20200010:1 >20200020 {BOX_CONTENT} >20200030 >00081140:1 >>00080054:1 "
                      ">>00081150:1 >>00081155:1 >>0020000D:1 >>0020000E:1 >>00081160:1C >>00100020:2",
    "Annotation List": "21300050 >20300010:1 >20300020:1",
    "Image Overlay Box List": "21300060 >00080018:1 >20400010:1 >>00081150:1 >>00081155:1 >>20400011:1 >20400060 "
                              ">20400070 >20400080 >20400090 >20400100",
    "Presentation LUT List": "21300080 >00080018:1 >20500010:1C >>00283002:1 >>00283003 >>00283006:1 >20500020:1C",
    "Visit Discharge": "00380030 00380032 00380040 00380044 " + CODE,
    "Visit Scheduling": "0038001A 0038001B 0038001C 0038001D 0038001E",
    "Study Relationship": f"00081125 {REFERENCE} 00081120 {REFERENCE} 00081100 {REFERENCE} 00081111 {REFERENCE} "
                          "0020000D 00080050",
    "Study Identification": "00200010 00320012 00201070",
    "Study Classification": "0032000A 0032000C 00324000",
    "Study Scheduling": "00321000 00321001 00321010 00321011 00321020 00321021 00321030 00321032 00321033 00321060 "
                        f"00321064 {CODE} 00321070",
    "Study Acquisition": "00321040 00321041 00080020 00080030 00321050 00321051 00320032 00320033 00201000 00201004 "
                         "00080061",
    "Study Read": "00081060 00320034 00320035",
    "Study Component": "00200010 0020000D 00081115 >00080021 >00080031 >0020000E >00080054 >00880130 >00880140 "
                       ">00081140 >>00081150 >>00081155",
    "Study Component Relationship": "00081110 " + REFERENCE,
    "Study Component Acquisition": f"00080060 00081030 00081032 {CODE} 00081050 00321055",
    "Results Relationship": f"00081110 {REFERENCE} 40080050 {REFERENCE}",
    "Results Identification": "40080040 40080042",
    "Results Impressions": "40080300 40084000",
    "Interpretation Relationship": "00081100 " + REFERENCE,
    "Interpretation Identification": "40080200 40080202",
    "Interpretation State": "40080210 40080212",
    "Interpretation Recording": "40080100 40080101 40080102 40080103",
    "Interpretation Transcription": "40080108 40080109 4008010A 4008010B 4008010C",
    "Interpretation Approval": f"40080111 >40080112 >40080113 >40080114 40080115 40080117 {CODE} "
                               "40080118 >40080119 >4008011A",
    "Basic Print Image Overlay Box": "20400020:1 >60000010:1 >60000011:1 >60000050:1 >60000100:1 >60000102:1 "
                                     ">60003000:1 20400072 20400074 20400070 20400080 20400082",
    "Image Overlay Box Presentation": f"20400010 {REFERENCE} >20400011 20400060 20400070 20400080 20400090 20400100",
    "Image Overlay Box Relationship": "20400500 " + REFERENCE,
    "Print Queue": "21200010 21200050 >21000010 >21000020 >21000030 >21000040 >21000050 >20000020 >21000070 "
                   ">21000140 >21100030 >20000040 >20000050 >20000030 >21000160 >21200070 >>00081150 >>00081155",
    "Print Request": "20000510:1 >00080054:1 >00081150:1 >00081155:1 >0020000D:1 >0020000E:1 >00100020:2 20000010 "
                     "20000020 20000030 20000040 20000050 20000060 20000062 20000063 20000065 21000160",
    "Patient Level Keys": f"00080052:1 00100010:2 00100020:1 00081120 {REFERENCE} 00100030 00100032 00100040 "
                          "00101000 00101001 00102160 00104000 00201200 00201202 00201204",
    "Study Level Keys": "00080052:1 00080020:2 00080030:2 00080050:2 00200010:2 0020000D:1 00080061 00080090 00081030 "
                        f"00081032 {CODE} 00081060 00081080 00081110 {REFERENCE} 00101010 00101020 00101030 00102180 "
                        "001021B0 00201070 00201206 00201208",
    "Series Level Keys": "00080052:1 00080060:2 00200011:2 0020000E:1 00201209",
    "Image Level Keys": "00080052:1 00200013:2 00080018:1 00080016 00200022 00200024 00200026",
    "Patient Unique Key": "00100020:1",
    "Study Unique Key": "0020000D:1",
    "Series Unique Key": "0020000E:1",
    "Overlay Key": "00080005:1C 00200022:1",
    "Modality LUT Key": "00080005:1C 00200026:1",
    "VOI LUT Key": "00080005:1C 00200026:1",
    "Curve Key": "00080005:1C 00200024:1",
    "Stored Print Key": f"00080005:1C 00200013:2 00880200 {PIXELS}",
    "Topic Key": "00080005:1C 00880904:1 00880906:2 00880910:2 00880912:2",
    "Visit Key": "00080005:1C 00380020:2 00380010:2 00080080:2",
    "Results Key": "00080005:1C 40080040:2 00080012:2 40080050:2 " + REFERENCE,
    "Interpretation Key": f"00080005:1C 40080108:2 4008010C:2 40080115:2 40080117:2 {CODE} 40080200:1 40080210:2 "
                          "40080212:2",
    "Study Component Key": f"00080005:1C 00080060:1 00081030:2 00081032:1 {CODE} 00081050:2",
    "Private Key": "00080005:1C",
}

RECORD_KEYS = {
    "F.5.1": 150, "F.5.2": 151, "F.5.3": 152, "F.5.4": 153, "Overlay Key": 154, "Modality LUT Key": 155,
    "VOI LUT Key": 156, "Curve Key": 157, "Stored Print Key": 158, "F.5.19": 159, "F.5.20": 160, "F.5.21": 161,
    "F.5.22": 162, "Topic Key": 163, "Visit Key": 164, "Results Key": 165, "Interpretation Key": 166,
    "Study Component Key": 167, "F.5.23": 217, "F.5.24": 218, "F.5.25": 199, "F.5.26": 243, "Private Key": 168,
}
FIXED_MODULE_CODES = {"F.3.2.1": 148, "F.3.2.2": 149, **RECORD_KEYS}

SOP_COMMON = "C.12.1"
SERIES = "C.7.1.1, C.7.2.1, C.7.2.2:U, C.7.3.1"
STANDALONE = f"{SERIES}, C.7.5.1"
HARDCOPY = f"{SERIES}, C.7.5.1:U, Hardcopy Equipment, C.7.6.1, C.7.6.3"
PATIENT = f"{SOP_COMMON}, C.2.1, C.2.2, C.2.3, C.2.4"
VISIT = f"{SOP_COMMON}, C.3.1, C.3.2, C.3.3, C.3.4, Visit Discharge, Visit Scheduling"
STUDY = (f"{SOP_COMMON}, Study Relationship, Study Identification, Study Classification, Study Scheduling, "
         "Study Acquisition, Study Read")
COMPONENT = f"{SOP_COMMON}, Study Component, Study Component Relationship, Study Component Acquisition"
RESULTS = f"{SOP_COMMON}, Results Relationship, Results Identification, Results Impressions"
INTERPRETATION = (f"{SOP_COMMON}, Interpretation Relationship, Interpretation Identification, Interpretation State, "
                  "Interpretation Recording, Interpretation Transcription, Interpretation Approval")
PRINTING = "Film Session, Basic Film Box, Basic Image Box, Printer"
SCHEDULED_STEP = "General Purpose Scheduled Procedure Step"
PERFORMED_STEP = "General Purpose Performed Procedure Step"
STUDY_ROOT = "Study Level Keys, Patient Level Keys"
STORAGE = "5.1.4.1.1."

# In the order of the table: code, modality, the UID after 1.2.840.10008, name, and the IODs and modules that make it up.
CLASSES = [
    (0, "CR", STORAGE + "1", "Computed Radiography Image Storage", "CR Image"),
    (1, "CT", STORAGE + "2", "Computed Tomography Image Storage", "CT Image"),
    (2, "MR", STORAGE + "4", "Magnetic Resonance Image Storage", "MR Image"),
    (92, "", STORAGE + "4.1", "Enhanced MR Image Storage", "Enhanced MR Image"),
    (93, "", STORAGE + "4.2", "MR Spectroscopy Storage", "MR Spectroscopy"),
    (3, "NM", STORAGE + "20", "Nuclear Medicine Image Storage", "NM Image"),
    (94, "", STORAGE + "66", "Raw Data Storage", "Raw Data"),
    (5, "US", STORAGE + "6.1", "Ultrasound Image Storage", "US Image"),
    (7, "US", STORAGE + "3.1", "Ultrasound Multi-frame Image Storage", "US Multi Frame Image"),
    (9, "OT", STORAGE + "7", "Secondary Capture Image Storage", "SC Image"),
    (95, "", STORAGE + "7.1", "Secondary Capture Multi-frame Single Bit Image Storage",
     "Multi Frame Single Bit SC Image"),
    (96, "", STORAGE + "7.2", "Secondary Capture Multi-frame Grayscale Byte Image Storage",
     "Multi Frame Grayscale Byte SC Image"),
    (97, "", STORAGE + "7.3", "Secondary Capture Multi-frame Grayscale Word Image Storage",
     "Multi Frame Grayscale Word SC Image"),
    (98, "", STORAGE + "7.4", "Secondary Capture Multi-Frame True Color Image Storage",
     "Multi Frame True Color SC Image"),
    (10, "OT", STORAGE + "8", "Standalone Overlay Storage",
     f"{STANDALONE}, Overlay Identification, C.9.2, {SOP_COMMON}"),
    (11, "OT", STORAGE + "9", "Standalone Curve Storage",
     f"{STANDALONE}, Curve Identification, Curve, Audio:U, {SOP_COMMON}"),
    (12, "OT", "1.9", "Basic Study Descriptor", f"Patient Summary, Study Content, {SOP_COMMON}"),
    (13, "OT", STORAGE + "10", "Standalone Modality LUT Storage",
     f"{STANDALONE}, C.11.1, LUT Identification, {SOP_COMMON}"),
    (14, "OT", STORAGE + "11", "Standalone VOI LUT Storage", f"{STANDALONE}, C.11.2, LUT Identification, {SOP_COMMON}"),
    (15, "XA", STORAGE + "12.1", "X-Ray Angiographic Image Storage", "X Ray Angiographic Image"),
    (17, "RF", STORAGE + "12.2", "X-Ray Radiofluoroscopic Image Storage", "XRF Image"),
    (18, "RTIMAGE", STORAGE + "481.1", "Radiotherapy Image Storage", "RT Image"),
    (19, "RTDOSE", STORAGE + "481.2", "Radiotherapy Dose Storage", "RT Dose"),
    (20, "RTSTRUCT", STORAGE + "481.3", "Radiotherapy Structure Set Storage", "RT Structure Set"),
    (21, "RTPLAN", STORAGE + "481.5", "Radiotherapy Plan Storage", "RT Plan"),
    (22, "PT", STORAGE + "128", "Positron Emission Tomography Image Storage", "PET Image"),
    (23, "OT", STORAGE + "129", "Standalone Positron Emission Tomography Curve Storage",
     f"{SERIES}, C.8.9.1, C.8.9.2, C.8.9.3:C, C.7.5.1, Curve Identification, Curve, PET Curve, {SOP_COMMON}"),
    (24, "OT", "5.1.1.27", "Stored Print Storage",
     f"{STANDALONE}, Printer Characteristics, Film Box, Image Box List, Annotation List:U, Image Overlay Box List:U, "
     f"Presentation LUT List:U, {SOP_COMMON}"),
    (25, "HC", "5.1.1.29", "Hardcopy Grayscale Image Storage", f"{HARDCOPY}, Hardcopy Grayscale Image, {SOP_COMMON}"),
    (26, "HC", "5.1.1.30", "Hardcopy Color Image Storage", f"{HARDCOPY}, Hardcopy Color Image, {SOP_COMMON}"),
    (27, "DX", STORAGE + "1.1", "Digital X-Ray Image Storage - For Presentation", "Digital X Ray Image"),
    (28, "DX", STORAGE + "1.1.1", "Digital X-Ray Image Storage - For Processing", "Digital X Ray Image"),
    (29, "MG", STORAGE + "1.2", "Digital Mammography X-Ray Image Storage - For Presentation",
     "Digital Mammography X Ray Image"),
    (30, "MG", STORAGE + "1.2.1", "Digital Mammography X-Ray Image Storage - For Processing",
     "Digital Mammography X Ray Image"),
    (31, "IO", STORAGE + "1.3", "Digital Intra-oral X-Ray Image Storage - For Presentation",
     "Digital Intra Oral X Ray Image"),
    (32, "IO", STORAGE + "1.3.1", "Digital Intra-oral X-Ray Image Storage - For Processing",
     "Digital Intra Oral X Ray Image"),
    (33, "", STORAGE + "481.4", "Radiotherapy Beams Treatment Record Storage", "RT Beams Treatment Record"),
    (34, "", STORAGE + "481.6", "Radiotherapy Brachy Treatment Record Storage", "RT Brachy Treatment Record"),
    (35, "", STORAGE + "481.7", "Radiotherapy Treatment Summary Record Storage", "RT Treatment Summary Record"),
    (36, "ES", STORAGE + "77.1.1", "Visible Light Endoscopic Image Storage", "VL Endoscopic Image"),
    (37, "GM", STORAGE + "77.1.2", "Visible Light Microscopic Image Storage", "VL Microscopic Image"),
    (38, "SM", STORAGE + "77.1.3", "Visible Light Slide-Coordinates Microscopic Image Storage",
     "VL Slide Coordinates Microscopic Image"),
    (39, "XC", STORAGE + "77.1.4", "Visible Light Photographic Image Storage", "VL Photographic Image"),
    (40, "", "3.1.2.1.1", "Patient", PATIENT),
    (41, "", "3.1.2.2.1", "Visit", VISIT),
    (42, "", "3.1.2.3.1", "Study", STUDY),
    (43, "", "3.1.2.3.2", "Study Component", COMPONENT),
    (44, "", "3.1.2.5.1", "Results", RESULTS),
    (45, "", "3.1.2.6.1", "Interpretation", INTERPRETATION),
    (46, "", "5.1.1.1", "Basic Film Session", "Film Session"),
    (47, "", "5.1.1.2", "Basic Film Box", "Basic Film Box"),
    (48, "", "5.1.1.4", "Basic Grayscale Image Box", "Basic Image Box"),
    (49, "", "5.1.1.4.1", "Basic Color Image Box", "Basic Image Box"),
    (50, "", "5.1.1.15", "Basic Annotation Box", "Basic Annotation Box"),
    (51, "", "5.1.1.14", "Print Job", "Print Job"),
    (52, "", "5.1.1.16", "Printer", "Printer"),
    (55, "", "1.20.1", "Storage Commitment Push Model", "Storage Commitment"),
    (56, "", "1.20.2", "Storage Commitment Pull Model", "Storage Commitment"),
    (57, "", "5.1.1.26", "Print Queue", f"{SOP_COMMON}, Print Queue"),
    (58, "", "3.1.2.3.3", "Modality Performed Procedure Step", "Modality Performed Procedure Step"),
    (59, "", "5.1.1.23", "Presentation LUT", f"{SOP_COMMON}, C.11.4"),
    (60, "", "5.1.1.31", "Pull Print Request", f"{SOP_COMMON}, Print Request"),
    (69, "", "5.1.1.16.376", "Printer Configuration", "Printer Configuration"),
    (70, "", "5.1.1.24.1", "Basic Print Image Overlay Box", f"{SOP_COMMON}, Basic Print Image Overlay Box"),
    (99, "", "5.1.4.32.2", SCHEDULED_STEP, SCHEDULED_STEP),
    (100, "", "5.1.4.32.3", PERFORMED_STEP, PERFORMED_STEP),
    (61, "", "3.1.2.1.4", "Patient Meta", f"{PATIENT}, {VISIT}"),
    (62, "", "3.1.2.5.5", "Study Meta", f"{STUDY}, {COMPONENT}"),
    (63, "", "3.1.2.5.4", "Results Meta", f"{RESULTS}, {INTERPRETATION}"),
    (64, "", "5.1.1.9", "Basic Grayscale Print Meta", PRINTING),
    (65, "", "5.1.1.18", "Basic Color Print Meta", PRINTING),
    (68, "", "5.1.1.32", "Pull Stored Print Meta", "Printer, Print Request"),
    (101, "", "5.1.4.32", "General Purpose Worklist Management Meta", f"{SCHEDULED_STEP}, {PERFORMED_STEP}"),
    (71, "", "1.3.10", "Basic Directory", "Basic Directory"),
    (72, "", "", "Patient Root Query/Retrieve - Patient Level", "Patient Level Keys"),
    (73, "", "", "Patient Root Query/Retrieve - Study Level", "Patient Unique Key, Study Level Keys"),
    (74, "", "", "Patient Root Query/Retrieve - Series Level",
     "Patient Unique Key, Study Unique Key, Series Level Keys"),
    (75, "", "", "Patient Root Query/Retrieve - Image Level",
     "Patient Unique Key, Study Unique Key, Series Unique Key, Image Level Keys"),
    (76, "", "", "Study Root Query/Retrieve - Study Level", STUDY_ROOT),
    (77, "", "", "Study Root Query/Retrieve - Series Level", "Study Unique Key, Series Level Keys"),
    (78, "", "", "Study Root Query/Retrieve - Image Level", "Study Unique Key, Series Unique Key, Image Level Keys"),
    (79, "", "", "Patient/Study Only Query/Retrieve - Patient Level", "Patient Level Keys"),
    (80, "", "", "Patient/Study Only Query/Retrieve - Study Level", "Patient Unique Key, Study Level Keys"),
    (81, "", STORAGE + "88.11", "Basic Text Structured Reporting", "Basic Text SR"),
    (82, "", STORAGE + "88.22", "Enhanced Structured Reporting", "Enhanced SR"),
    (83, "", STORAGE + "88.33", "Comprehensive Structured Reporting", "Comprehensive SR"),
    (102, "", STORAGE + "88.59", "Key Object Selection Document", "Key Object Selection Document"),
    (103, "", STORAGE + "88.50", "Mammography CAD SR", "Mammography CAD SR"),
    (104, "", STORAGE + "88.65", "Chest CAD SR", "Chest CAD SR"),
    (84, "", "5.1.4.31", "Modality Worklist",
     f"{SOP_COMMON}, C.4.10, C.4.11, C.4.12, C.3.2, C.3.3, C.3.1, C.3.4, C.2.1, C.2.2, C.2.3, C.2.4"),
    (105, "", "5.1.4.32.1", "General Purpose Worklist", f"{SCHEDULED_STEP}, C.2.1, C.2.2, C.2.3, C.2.4"),
    (4, "NM", STORAGE + "5", "Nuclear Medicine Image Storage (Retired)", "NM Image"),
    (6, "US", STORAGE + "6", "Ultrasound Image Storage (Retired)", "US Image, Curve Identification:U, Curve:U, Audio:U"),
    (8, "US", STORAGE + "3", "Ultrasound Multi-frame Image Storage (Retired)",
     "US Multi Frame Image, Curve Identification:U, Curve:U, Audio:U"),
    (16, "XA", STORAGE + "12.3", "X-Ray Angiographic Bi-Plane Image Storage (Retired)",
     "X Ray Angiographic Image, Biplane Sequence, Biplane Overlay:C"),
    (53, "", "5.1.1.22", "VOI LUT Box (Retired)", f"{SOP_COMMON}, C.11.2"),
    (54, "", "5.1.1.24", "Image Overlay Box (Retired)",
     f"{SOP_COMMON}, Image Overlay Box Presentation, Image Overlay Box Relationship"),
    (66, "", "5.1.1.9.1", "Referenced Grayscale Print Meta (Retired)", PRINTING),
    (67, "", "5.1.1.18.1", "Referenced Color Print Meta (Retired)", PRINTING),
    (85, "", STORAGE + "11.1", "Grayscale Softcopy Presentation State", "Grayscale Softcopy Presentation State"),
    (86, "", STORAGE + "9.4.1", "Basic Voice Audio", "Basic Voice Audio"),
    (87, "", STORAGE + "9.1.1", "12-Lead ECG", "12 Lead ECG"),
    (88, "", STORAGE + "9.1.2", "General ECG", "General ECG"),
    (89, "", STORAGE + "9.1.3", "Ambulatory ECG", "Ambulatory ECG"),
    (90, "", STORAGE + "9.2.1", "Hemodynamic", "Hemodynamic"),
    (91, "", STORAGE + "9.3.1", "Basic Cardiac EP", "Basic Cardiac EP"),
]
