// The few Windows interfaces platform_win32.cpp calls, declared here from their documented
// signatures (kernel32 and the C runtime), so the layer compiles without the system headers.
// Only that file includes this one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkc::win32 {

using BOOL = int;
using DWORD = unsigned long;  // 32 bits on Windows
using HANDLE = void*;
using DWORD_PTR = uintptr_t;

// The two halves form one 64-bit count of 100-nanosecond steps, high * 2^32 + low; a high half of
// 1 with a low half of 0 is 4294967296 steps. Compare the high halves first, or join both before
// doing arithmetic.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// The count includes the closing zero, so the longest name that fits has 259 characters. It also
// fixes the size of cFileName and with it the layout the system writes into.
constexpr size_t max_path = 260;

// The system fills this by offset, so the order and width of the fields must stay as they are.
// cFileName holds the entry's name without its directory.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[max_path];
  char cAlternateFileName[14];
};

// GetFileAttributesExA gets this through a void pointer, so the compiler cannot notice a wrong
// structure.
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

// The volume serial number stands between the times and the size, so this cannot be read as a
// WIN32_FILE_ATTRIBUTE_DATA. Serial number and both index halves together tell whether two open
// handles mean the same file.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

// The caller must set dwOSVersionInfoSize to sizeof(OSVERSIONINFOA) before GetVersionExA, which
// rejects a size it does not know.
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
// Five 4-byte DWORDs and 128 characters make 148. Where unsigned long has 8 bytes the sum would be
// 168 and the build stops here.
static_assert(sizeof(OSVERSIONINFOA) == 148);

// File attributes.
constexpr DWORD file_attribute_directory = 0x10;
constexpr DWORD file_attribute_normal = 0x80;
constexpr DWORD file_attribute_reparse_point = 0x400;
// Every bit is set, so compare with this value before testing single attributes: 0xFFFFFFFF & 0x10
// is not zero and would pass for a directory.
constexpr DWORD invalid_file_attributes = 0xFFFFFFFF;

// CreateFileA.
constexpr DWORD generic_read = 0x80000000;
// The access SetFileTime needs; it does not include the right to write the file's contents.
constexpr DWORD file_write_attributes = 0x100;
constexpr DWORD file_read_attributes = 0x80;
constexpr DWORD file_share_all = 0x1 | 0x2 | 0x4;  // read, write, delete
constexpr DWORD open_existing = 3;
// Creates the file when it is absent, where open_existing fails.
constexpr DWORD open_always = 4;
constexpr DWORD file_flag_backup_semantics = 0x02000000;  // opens directories too
constexpr DWORD file_type_disk = 1;
// A function because reinterpret_cast is not allowed in a constant expression. CreateFileA and
// FindFirstFileA report failure with this value, so a test for null would miss it.
inline HANDLE invalid_handle_value() { return reinterpret_cast<HANDLE>(~uintptr_t{0}); }

// The information level that makes GetFileAttributesExA fill a WIN32_FILE_ATTRIBUTE_DATA.
constexpr int get_file_ex_info_standard = 0;
constexpr int p_wait = 0;  // _spawnv's mode
constexpr DWORD ver_platform_win32_nt = 2;

// GetLastError codes.
constexpr DWORD error_file_not_found = 2;
// A directory on the way to the file is missing, while error_file_not_found means the last name
// is.
constexpr DWORD error_path_not_found = 3;
constexpr DWORD error_too_many_open_files = 4;
constexpr DWORD error_access_denied = 5;
constexpr DWORD error_invalid_handle = 6;
constexpr DWORD error_not_enough_memory = 8;
constexpr DWORD error_outofmemory = 14;
constexpr DWORD error_invalid_drive = 15;
constexpr DWORD error_current_directory = 16;
constexpr DWORD error_not_same_device = 17;
// The normal end of a FindNextFileA loop; other codes there are real failures.
constexpr DWORD error_no_more_files = 18;
constexpr DWORD error_write_protect = 19;
constexpr DWORD error_not_ready = 21;
constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_lock_violation = 33;
constexpr DWORD error_bad_netpath = 53;
constexpr DWORD error_bad_net_name = 67;
constexpr DWORD error_file_exists = 80;
constexpr DWORD error_invalid_parameter = 87;
// From ReadFile on a pipe this means that the writing end is closed, which is the end of the
// input.
constexpr DWORD error_broken_pipe = 109;
constexpr DWORD error_buffer_overflow = 111;
constexpr DWORD error_disk_full = 112;
constexpr DWORD error_invalid_name = 123;
constexpr DWORD error_negative_seek = 131;
constexpr DWORD error_dir_not_empty = 145;
constexpr DWORD error_bad_pathname = 161;
constexpr DWORD error_already_exists = 183;
constexpr DWORD error_filename_exced_range = 206;
constexpr DWORD error_directory = 267;
constexpr DWORD error_cant_resolve_filename = 1921;

extern "C" {
// kernel32
__declspec(dllimport) DWORD __stdcall GetLastError();
// The call already delivers the first entry, so a loop must use it before calling FindNextFileA.
// The handle is closed with FindClose, not CloseHandle.
__declspec(dllimport) HANDLE
    __stdcall FindFirstFileA(const char* file_name, WIN32_FIND_DATAA* find_data);
__declspec(dllimport) BOOL __stdcall FindNextFileA(HANDLE find_file, WIN32_FIND_DATAA* find_data);
__declspec(dllimport) BOOL __stdcall FindClose(HANDLE find_file);
__declspec(dllimport) BOOL
    __stdcall GetFileAttributesExA(const char* file_name, int info_level, void* file_information);
__declspec(dllimport) HANDLE
    __stdcall CreateFileA(const char* file_name, DWORD desired_access, DWORD share_mode,
                          void* security_attributes, DWORD creation_disposition,
                          DWORD flags_and_attributes, HANDLE template_file);
__declspec(dllimport) BOOL
    __stdcall GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* file_information);
__declspec(dllimport) DWORD __stdcall GetFileType(HANDLE file);
// Success with zero bytes read marks the end of a file.
__declspec(dllimport) BOOL
    __stdcall ReadFile(HANDLE file, void* buffer, DWORD number_of_bytes_to_read,
                       DWORD* number_of_bytes_read, void* overlapped);
// A null pointer for one of the times leaves that time as it is.
__declspec(dllimport) BOOL
    __stdcall SetFileTime(HANDLE file, const FILETIME* creation_time,
                          const FILETIME* last_access_time, const FILETIME* last_write_time);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE object);
__declspec(dllimport) BOOL __stdcall DeleteFileA(const char* file_name);
__declspec(dllimport) BOOL __stdcall RemoveDirectoryA(const char* path_name);
// Returns the length without the closing zero when the path fits, the needed size including it
// when it does not, and 0 on failure. A result not below buffer_length therefore means the buffer
// holds no usable path.
__declspec(dllimport) DWORD __stdcall GetCurrentDirectoryA(DWORD buffer_length, char* buffer);
__declspec(dllimport) BOOL __stdcall SetCurrentDirectoryA(const char* path_name);
__declspec(dllimport) void __stdcall GetSystemTimeAsFileTime(FILETIME* system_time);
__declspec(dllimport) BOOL __stdcall GetVersionExA(OSVERSIONINFOA* version_information);
__declspec(dllimport) HANDLE __stdcall GetCurrentProcess();
__declspec(dllimport) BOOL
    __stdcall GetProcessAffinityMask(HANDLE process, DWORD_PTR* process_affinity_mask,
                                     DWORD_PTR* system_affinity_mask);

// The C runtime's spawn: mode p_wait waits and returns the exit code, or -1 with errno set
// when the program cannot be started. Its command line is the arguments joined with blanks.
__declspec(dllimport) intptr_t
    __cdecl _spawnv(int mode, const char* file_name, const char* const* arguments);
// The operating system's handle behind a descriptor of the C runtime.
__declspec(dllimport) intptr_t __cdecl _get_osfhandle(int fd);
}

}  // namespace zelkc::win32
