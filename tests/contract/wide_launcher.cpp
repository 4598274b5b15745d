// Runs a Windows program with arguments given as UTF-16 code units, so that a
// case can hand it any name the system holds, a surrogate without its pair
// among them, which no command line from another system can carry:
//   kelvor_wide_launcher.exe PROGRAM.exe UNITS...
// where each UNITS is an argument's code units in hexadecimal, four digits
// each (0041D800 is "A" and a high surrogate alone). The program inherits the
// standard handles; its exit status is the launcher's.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The code units that `hex` spells, or nothing where it spells none.
bool unitsOf(const wchar_t* hex, std::wstring& units)
{
    const std::size_t length = std::wcslen(hex);
    if (length % 4 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < length; i += 4) {
        const std::wstring digits{hex + i, 4};
        wchar_t* end = nullptr;
        const unsigned long unit = std::wcstoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 4) {
            return false;
        }
        units += static_cast<wchar_t>(unit);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        return 125;
    }
    // Each argument in double quotes; none of the cases' holds one.
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = 2; i < argc; ++i) {
        std::wstring units;
        if (!unitsOf(argv[i], units)) {
            return 125;
        }
        commandLine += L" \"" + units + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
