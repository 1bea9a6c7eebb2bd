// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/open_url.hpp"
#include "platform/wide_text.hpp"

namespace plugin::platform {

namespace {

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

std::optional<std::string> open_url(std::string_view url, const std::string& opener) {
    if (opener.empty()) {
        // The shell's handler for the address's scheme: the default browser.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) return describe("ShellExecuteW", GetLastError());
        return std::nullopt;
    }
    // Found as the command line's first word: a name on the PATH or a path. Started wide, so
    // that a program under a folder named outside the ANSI code page is still found.
    std::wstring command_line = quoted(widen(opener)) + L" " + quoted(widen(url));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handle inherited; a console program gets no console window of its own.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        return describe(opener, GetLastError());
    }
    // Not waited for: the handles are closed and the child runs on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::nullopt;
}

}  // namespace plugin::platform
