// A Windows program for the end-to-end tests run under Wine: the opener that the plugin starts
// for the app key. It writes its arguments, one "arg " line each in UTF-8, into a file of its own
// in the folder named by VORN_TEST_RECORDS: first under a ".part" name, then renamed, so that a
// reader never sees half a record.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    wchar_t folder[32768];
    if (GetEnvironmentVariableW(L"VORN_TEST_RECORDS", folder, 32768) == 0) return 2;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return 3;
    std::string record;
    for (int i = 1; i < count; ++i) record += "arg " + utf8(args[i]) + "\n";
    LocalFree(args);

    const std::wstring name = std::wstring(folder) + L"\\" + std::to_wstring(GetCurrentProcessId());
    const std::wstring part = name + L".part";
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) != 0;
    CloseHandle(file);
    if (!ok || !MoveFileExW(part.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return 5;
    return 0;
}
