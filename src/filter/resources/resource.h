// Identifiers of the dialogs, their controls and the strings. A string that shares a control's identifier is that
// control's hint in the status line.
#pragma once

#define IDC_LABEL (-1)
#define IDC_STATUS 110

#define IDD_MAIN_PAGE 102
#define IDS_MAIN_TITLE 112
#define IDC_BROWSE_TEMPLATE 105
#define IDC_BROWSE_OUTPUT 107
#define IDC_TEMPLATE_NAME 108
#define IDC_OUTPUT_NAME 109
#define IDC_CLASS 111

#define IDD_COMPRESSION_PAGE 103
#define IDS_COMPRESSION_TITLE 100
#define IDC_ENABLE 1000
#define IDC_FORMAT 1002
#define IDC_QUALITY_SLIDER 1003
#define IDC_QUALITY 1004
#define IDC_BETTER_QUALITY 1008
#define IDC_SMALLER_SIZE 1009
#define IDC_FLIP_YUV 1014

#define IDD_ABOUT_PAGE 5240
#define IDS_ABOUT_TITLE 1
#define IDI_PRODUCT 5241
#define IDC_LINK 5242
#define IDC_PRODUCT_ICON 5243
#define IDC_DISPLAY_NAME 5244
#define IDC_NOTICE 5245
