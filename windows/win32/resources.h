// Resource numbers of azledit.rc, shared with the code that loads them.
#ifndef AZLEDIT_WINDOWS_WIN32_RESOURCES_H_
#define AZLEDIT_WINDOWS_WIN32_RESOURCES_H_

#define AZL_IDI_PROGRAM 1
#define AZL_IDD_PASSWORD 100
#define AZL_IDC_PASSWORD_PROMPT 101
#define AZL_IDC_PASSWORD_EDIT 102

#endif  // AZLEDIT_WINDOWS_WIN32_RESOURCES_H_
