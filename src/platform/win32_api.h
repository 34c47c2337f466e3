// The few Windows interfaces the Windows files of the layer call (platform_win32.cpp and
// process_runner_win32.cpp), declared here from their documented signatures (kernel32 and the
// C runtime), so the layer compiles without the system headers. Only those files include
// this one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkc::win32 {

using BOOL = int;
using DWORD = unsigned long;  // 32 bits on Windows
using HANDLE = void*;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using UINT = unsigned int;
using WORD = unsigned short;
using BOOLEAN = unsigned char;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

constexpr size_t max_path = 260;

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

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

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

// GetFileInformationByHandleEx's FileBasicInfo: the times as FILETIME counts.
struct FILE_BASIC_INFO {
  int64_t CreationTime;
  int64_t LastAccessTime;
  int64_t LastWriteTime;
  int64_t ChangeTime;
  DWORD FileAttributes;
};
constexpr int file_basic_info = 0;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};

struct STARTUPINFOA {
  DWORD cb;
  char* lpReserved;
  char* lpDesktop;
  char* lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  unsigned char* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct STARTUPINFOEXA {
  STARTUPINFOA StartupInfo;
  void* lpAttributeList;  // an opaque PROC_THREAD_ATTRIBUTE_LIST
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// The layouts of 64-bit Windows, which is what the cross build makes.
static_assert(sizeof(void*) != 8 || sizeof(SECURITY_ATTRIBUTES) == 24);
static_assert(sizeof(void*) != 8 || sizeof(OVERLAPPED) == 32);
static_assert(sizeof(void*) != 8 || sizeof(STARTUPINFOA) == 104);
static_assert(sizeof(void*) != 8 || sizeof(STARTUPINFOEXA) == 112);
static_assert(sizeof(void*) != 8 || sizeof(PROCESS_INFORMATION) == 24);

// File attributes.
constexpr DWORD file_attribute_directory = 0x10;
constexpr DWORD file_attribute_normal = 0x80;
constexpr DWORD file_attribute_reparse_point = 0x400;
constexpr DWORD invalid_file_attributes = 0xFFFFFFFF;

// CreateFileA.
constexpr DWORD generic_read = 0x80000000;
constexpr DWORD file_write_attributes = 0x100;
constexpr DWORD file_read_attributes = 0x80;
constexpr DWORD file_share_all = 0x1 | 0x2 | 0x4;  // read, write, delete
constexpr DWORD open_existing = 3;
constexpr DWORD open_always = 4;
constexpr DWORD file_flag_backup_semantics = 0x02000000;    // opens directories too
constexpr DWORD file_flag_open_reparse_point = 0x00200000;  // the link itself, not its target
constexpr DWORD file_type_disk = 1;
constexpr DWORD generic_write = 0x40000000;
constexpr DWORD file_share_read_write = 0x1 | 0x2;
constexpr DWORD file_flag_overlapped = 0x40000000;

// CreateNamedPipeA.
constexpr DWORD pipe_access_inbound = 0x1;
constexpr DWORD file_flag_first_pipe_instance = 0x00080000;
constexpr DWORD pipe_type_byte = 0;
constexpr DWORD pipe_reject_remote_clients = 0x8;

// CreateProcessA.
constexpr DWORD create_suspended = 0x4;
constexpr DWORD create_new_process_group = 0x200;
constexpr DWORD extended_startupinfo_present = 0x00080000;
constexpr DWORD startf_usestdhandles = 0x100;
constexpr DWORD_PTR proc_thread_attribute_handle_list = 0x20002;

// Waits.
constexpr DWORD infinite = 0xFFFFFFFF;
constexpr DWORD wait_timeout = 258;
constexpr DWORD wt_executeinwaitthread = 0x4;
constexpr DWORD wt_executeonlyonce = 0x8;

// Console events.
constexpr DWORD ctrl_c_event = 0;
constexpr DWORD ctrl_break_event = 1;
constexpr DWORD ctrl_close_event = 2;
constexpr DWORD ctrl_logoff_event = 5;
constexpr DWORD ctrl_shutdown_event = 6;

// The exit code of a console program that Ctrl-C or Ctrl-Break ended.
constexpr DWORD status_control_c_exit = 0xC000013A;

// The C runtime's _setmode.
constexpr int o_binary = 0x8000;
inline HANDLE invalid_handle_value() { return reinterpret_cast<HANDLE>(~uintptr_t{0}); }

constexpr int get_file_ex_info_standard = 0;
constexpr int p_wait = 0;  // _spawnv's mode
constexpr DWORD ver_platform_win32_nt = 2;

// GetLastError codes.
constexpr DWORD error_file_not_found = 2;
constexpr DWORD error_path_not_found = 3;
constexpr DWORD error_too_many_open_files = 4;
constexpr DWORD error_access_denied = 5;
constexpr DWORD error_invalid_handle = 6;
constexpr DWORD error_not_enough_memory = 8;
constexpr DWORD error_outofmemory = 14;
constexpr DWORD error_invalid_drive = 15;
constexpr DWORD error_current_directory = 16;
constexpr DWORD error_not_same_device = 17;
constexpr DWORD error_no_more_files = 18;
constexpr DWORD error_write_protect = 19;
constexpr DWORD error_not_ready = 21;
constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_lock_violation = 33;
constexpr DWORD error_bad_netpath = 53;
constexpr DWORD error_bad_net_name = 67;
constexpr DWORD error_file_exists = 80;
constexpr DWORD error_invalid_parameter = 87;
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
constexpr DWORD error_operation_aborted = 995;
constexpr DWORD error_io_pending = 997;
constexpr DWORD error_cant_resolve_filename = 1921;

extern "C" {
// kernel32
__declspec(dllimport) DWORD __stdcall GetLastError();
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
__declspec(dllimport) BOOL
    __stdcall GetFileInformationByHandleEx(HANDLE file, int information_class, void* information,
                                           DWORD buffer_size);
__declspec(dllimport) DWORD __stdcall GetFileType(HANDLE file);
__declspec(dllimport) BOOL
    __stdcall ReadFile(HANDLE file, void* buffer, DWORD number_of_bytes_to_read,
                       DWORD* number_of_bytes_read, void* overlapped);
__declspec(dllimport) BOOL
    __stdcall SetFileTime(HANDLE file, const FILETIME* creation_time,
                          const FILETIME* last_access_time, const FILETIME* last_write_time);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE object);
__declspec(dllimport) BOOL __stdcall DeleteFileA(const char* file_name);
__declspec(dllimport) BOOL __stdcall RemoveDirectoryA(const char* path_name);
__declspec(dllimport) DWORD __stdcall GetCurrentDirectoryA(DWORD buffer_length, char* buffer);
__declspec(dllimport) BOOL __stdcall SetCurrentDirectoryA(const char* path_name);
__declspec(dllimport) void __stdcall GetSystemTimeAsFileTime(FILETIME* system_time);
__declspec(dllimport) BOOL __stdcall GetVersionExA(OSVERSIONINFOA* version_information);
__declspec(dllimport) HANDLE __stdcall GetCurrentProcess();
__declspec(dllimport) BOOL
    __stdcall GetProcessAffinityMask(HANDLE process, DWORD_PTR* process_affinity_mask,
                                     DWORD_PTR* system_affinity_mask);

__declspec(dllimport) DWORD __stdcall GetCurrentProcessId();
__declspec(dllimport) unsigned long long __stdcall GetTickCount64();
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
__declspec(dllimport) HANDLE
    __stdcall CreateNamedPipeA(const char* name, DWORD open_mode, DWORD pipe_mode,
                               DWORD max_instances, DWORD out_buffer_size, DWORD in_buffer_size,
                               DWORD default_timeout, SECURITY_ATTRIBUTES* security_attributes);
__declspec(dllimport) BOOL __stdcall CancelIoEx(HANDLE file, OVERLAPPED* overlapped);
__declspec(dllimport) HANDLE
    __stdcall CreateIoCompletionPort(HANDLE file, HANDLE existing_port, ULONG_PTR completion_key,
                                     DWORD number_of_concurrent_threads);
__declspec(dllimport) BOOL
    __stdcall GetQueuedCompletionStatus(HANDLE port, DWORD* number_of_bytes,
                                        ULONG_PTR* completion_key, OVERLAPPED** overlapped,
                                        DWORD milliseconds);
__declspec(dllimport) BOOL
    __stdcall PostQueuedCompletionStatus(HANDLE port, DWORD number_of_bytes,
                                         ULONG_PTR completion_key, OVERLAPPED* overlapped);
__declspec(dllimport) BOOL
    __stdcall CreateProcessA(const char* application_name, char* command_line,
                             SECURITY_ATTRIBUTES* process_attributes,
                             SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles,
                             DWORD creation_flags, void* environment, const char* current_directory,
                             STARTUPINFOA* startup_info, PROCESS_INFORMATION* process_information);
__declspec(dllimport) BOOL
    __stdcall InitializeProcThreadAttributeList(void* attribute_list, DWORD attribute_count,
                                                DWORD flags, SIZE_T* size);
__declspec(dllimport) BOOL
    __stdcall UpdateProcThreadAttribute(void* attribute_list, DWORD flags, DWORD_PTR attribute,
                                        void* value, SIZE_T size, void* previous_value,
                                        SIZE_T* return_size);
__declspec(dllimport) void __stdcall DeleteProcThreadAttributeList(void* attribute_list);
__declspec(dllimport) DWORD __stdcall ResumeThread(HANDLE thread);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD milliseconds);
__declspec(dllimport) BOOL __stdcall GetExitCodeProcess(HANDLE process, DWORD* exit_code);
__declspec(dllimport) BOOL __stdcall TerminateProcess(HANDLE process, UINT exit_code);
__declspec(dllimport) HANDLE
    __stdcall CreateJobObjectA(SECURITY_ATTRIBUTES* job_attributes, const char* name);
__declspec(dllimport) BOOL __stdcall AssignProcessToJobObject(HANDLE job, HANDLE process);
__declspec(dllimport) BOOL __stdcall TerminateJobObject(HANDLE job, UINT exit_code);
using wait_callback_t = void(__stdcall*)(void* context, BOOLEAN timer_or_wait_fired);
__declspec(dllimport) BOOL
    __stdcall RegisterWaitForSingleObject(HANDLE* new_wait_object, HANDLE object,
                                          wait_callback_t callback, void* context,
                                          unsigned long milliseconds, unsigned long flags);
__declspec(dllimport) BOOL __stdcall UnregisterWaitEx(HANDLE wait_handle, HANDLE completion_event);
using console_handler_t = BOOL(__stdcall*)(DWORD ctrl_type);
__declspec(dllimport) BOOL __stdcall SetConsoleCtrlHandler(console_handler_t handler, BOOL add);
__declspec(dllimport) BOOL
    __stdcall GenerateConsoleCtrlEvent(DWORD ctrl_event, DWORD process_group_id);

// The C runtime's spawn: mode p_wait waits and returns the exit code, or -1 with errno set
// when the program cannot be started. Its command line is the arguments joined with blanks.
__declspec(dllimport) intptr_t
    __cdecl _spawnv(int mode, const char* file_name, const char* const* arguments);
// The operating system's handle behind a descriptor of the C runtime.
__declspec(dllimport) intptr_t __cdecl _get_osfhandle(int fd);
// Sets a descriptor's text or binary mode; returns the previous mode, or -1.
__declspec(dllimport) int __cdecl _setmode(int fd, int mode);
}

}  // namespace zelkc::win32
