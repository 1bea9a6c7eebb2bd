// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <shellapi.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/open_url.hpp"

namespace plugin::platform {

namespace {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// `argument` quoted as the C runtime splits a command line: backslashes doubled before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::string describe(std::string_view program, DWORD error) {
    return std::string(program) + ": " + std::system_category().message(static_cast<int>(error));
}

}  // namespace

std::optional<std::string> open_url(std::string_view url) {
    const char* configured = std::getenv("VORN_OPEN_COMMAND");
    if (!configured || !*configured) {
        // The shell's handler for the address's scheme: the default browser.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) return describe("ShellExecuteW", GetLastError());
        return std::nullopt;
    }
    // Found as the command line's first word: a name on the PATH or a path.
    std::wstring command_line = quoted(widen(configured)) + L" " + quoted(widen(url));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return describe(configured, GetLastError());
    }
    // Not waited for: the handles are closed and the child runs on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::nullopt;
}

}  // namespace plugin::platform
