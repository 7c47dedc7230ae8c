// The numbers of the DLL's resources.
#pragma once

#define IDS_PROJNAME 100
#define IDR_APPID 101
#define IDR_QTRANSCODER 103
#define IDR_QTRANSCODEITEM 105
