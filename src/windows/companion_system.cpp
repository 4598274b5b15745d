/*
 * Gives the Windows side of CompanionSystem: a file's size, reads at a chosen place, the names in
 * a folder, and the folder part of a path. Folder names go out to the system in UTF-16 and come
 * back in UTF-8 through the conversions of arguments.hpp.
 */
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdlib>
#include <cwchar>

#include "arguments.hpp"
#include "system_calls.hpp"

namespace kelvor {

CompanionSystem::CompanionSystem() noexcept = default;

std::int64_t CompanionSystem::size(int descriptor)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));  // NOLINT: the runtime's handle
    LARGE_INTEGER size{};
    // Pipes and consoles are turned away by their type, so -1 stands for every descriptor without
    // a size to report.
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK || ::GetFileSizeEx(handle, &size) == 0) {
        return -1;
    }
    return size.QuadPart;
}

std::ptrdiff_t CompanionSystem::readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    // The current position is kept and put back below, so that sequential reads on the same
    // descriptor go on where they were.
    const __int64 position = ::_telli64(descriptor);
    if (position < 0 || ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return callFailed;
    }
    // One call delivers at most 65536 bytes; a larger buffer gets a short count.
    const unsigned request = buffer.size() > 65536 ? 65536U : static_cast<unsigned>(buffer.size());
    const int count = ::_read(descriptor, buffer.data(), request);
    // Restored before the count is judged, so a failed read also puts the position back. If
    // restoring fails, the whole call fails, even though bytes arrived.
    if (::_lseeki64(descriptor, position, SEEK_SET) < 0) {
        return callFailed;
    }
    return count < 0 ? callFailed : count;
}

bool CompanionSystem::listFolder(const char* path, const FolderVisitor& visitor)
{
    // The folder's wide name and the pattern of every name in it.
    const std::size_t units = wideNameUnits(path);
    // `units` already counts the terminating zero; the two more are for a separator and the `*`.
    // An invalid path gives no units and ends like a failed allocation.
    auto* const pattern = static_cast<wchar_t*>(units > 0 ? std::malloc(sizeof(wchar_t) * (units + 2)) : nullptr);
    if (pattern == nullptr) {
        return false;
    }
    toWideName(path, {pattern, units});
    std::size_t end = units - 1;
    // No separator is added after a colon, since "C:*" means the drive's working folder and "C:\*"
    // its root. For "C:\DATA", `end` is 7, and the separator, `*` and zero take places 7 to 9 of
    // 10.
    if (end > 0 && pattern[end - 1] != L'\\' && pattern[end - 1] != L'/' && pattern[end - 1] != L':') {
        pattern[end++] = L'\\';
    }
    pattern[end++] = L'*';
    pattern[end] = L'\0';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    std::free(pattern);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The search has already delivered its first entry, so the body runs before the next one is
    // asked for.
    do {
        const wchar_t* const names[1] = {found.cFileName};
        const Utf8ArgumentsSize size = utf8ArgumentsSize(names);
        std::array<const char*, 2> pointers{};
        // A name of MAX_PATH units takes at most three bytes a unit.
        std::array<char, 3 * MAX_PATH + 1> text{};
        if (size.textBytes <= text.size()) {
            // An unpaired surrogate is kept, so the name can be turned back into the exact wide
            // one.
            const auto converted = toUtf8Arguments(names, pointers, text, UnpairedSurrogate::asItself);
            const std::string_view name = converted[0];
            if (name != "." && name != "..") {
                // The view points into this round's `text`, so it is valid only during the visit.
                visitor.visit(name);
            }
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return true;
}

std::size_t CompanionSystem::folderLength(std::string_view path)
{
    // A folder ends at the last separator of either kind, or after a drive's
    // colon ("C:T.DBF" names T.DBF in drive C's working folder).
    const std::size_t separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        // The separator counts as part of the folder: "DATA\T.DBF" gives 5.
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

}  // namespace kelvor
