/*
 * Gathers what the notes need about one table into facts that are reused from call to call.
 * inspect clears the old findings, reads the header, walks the descriptors, looks at the byte
 * after the records and then searches the folder for the .cpg and memo files. The search goes
 * through a cached listing that keeps only names with a companion's extension, or lists the folder
 * anew when those do not fit. What is missing or fails beside the table is left as not found or
 * not readable, and does not make the table unread.
 */
#include "table_facts.hpp"

namespace kelvor {

namespace {

// Folds ASCII letters only and ignores the locale; other bytes, those of UTF-8 letters among them,
// must match exactly.
[[nodiscard]] char lowerAscii(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

[[nodiscard]] bool equalInAnyCase(std::string_view one, std::string_view other)
{
    if (one.size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
        if (lowerAscii(one[i]) != lowerAscii(other[i])) {
            return false;
        }
    }
    return true;
}

// Whether `name` is `stem`, a dot and `extension`, in any case of letters.
[[nodiscard]] bool isNamed(std::string_view name, std::string_view stem, std::string_view extension)
{
    // The size is compared first, which keeps the look at name[stem.size()] in range. "ROADS.CPG"
    // fits "roads" and "cpg": 5 + 1 + 3 is 9, and the dot is at index 5.
    return name.size() == stem.size() + 1 + extension.size() && name[stem.size()] == '.' &&
           equalInAnyCase(partOf(name, 0, stem.size()), stem) &&
           equalInAnyCase(partOf(name, stem.size() + 1), extension);
}

[[nodiscard]] bool mayBeCompanion(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4) {
        return false;
    }
    const std::string_view extension = partOf(name, dot + 1);
    // Has to cover each extension that findBeside is called with, "cpg" and those of
    // memoExtensionOf. One missing here would be dropped from the cached names, and then found
    // only in folders that overflow.
    for (const std::string_view known : {"cpg", "dbt", "fpt", "smt"}) {
        if (equalInAnyCase(extension, known)) {
            return true;
        }
    }
    return false;
}

// Of the names that match, the first in byte order, so that two files whose
// names differ only in case give the same choice on every system.
class BestMatch {
public:
    BestMatch(std::string_view stem, std::string_view extension) noexcept : stem_{stem}, extension_{extension} {}

    void operator()(std::string_view name)
    {
        // An empty best_ means that nothing has matched yet. "ROADS.CPG" wins over "roads.cpg", as
        // 'R' is 0x52 and 'r' is 0x72. The length test keeps the copy inside bytes_.
        if (name.size() <= longestName && isNamed(name, stem_, extension_) && (best_.empty() || name < best_)) {
            // The name is copied because best_ is read after the listing is over. As best_ points
            // into this object's own bytes_, the object must not be copied while in use.
            for (std::size_t i = 0; i < name.size(); ++i) {
                bytes_[i] = name[i];
            }
            best_ = {bytes_.data(), name.size()};
        }
    }

    [[nodiscard]] std::string_view best() const { return best_; }

private:
    std::string_view stem_;
    std::string_view extension_;
    std::array<char, longestName + 1> bytes_{};
    std::string_view best_;
};

class CandidateNames {
public:
    explicit CandidateNames(std::span<char> arena) noexcept : arena_{arena} {}

    void operator()(std::string_view name)
    {
        if (!mayBeCompanion(name)) {
            return;
        }
        // `length` never passes the arena's size, so the subtraction cannot wrap. Later, shorter
        // names may still be stored after one was refused, but the flag already marks the list as
        // incomplete.
        if (name.size() + 1 > arena_.size() - length) {
            overflowed = true;
            return;
        }
        for (const char byte : name) {
            arena_[length++] = byte;
        }
        arena_[length++] = '\0';
    }

    std::size_t length = 0;
    bool overflowed = false;

private:
    std::span<char> arena_;
};

// Leaves `readable` false when opening or reading fails; an empty file is readable with a count of
// 0. `bytesToRead` may be at most memoBytesRead, the size of the array.
void readStart(SystemCalls& system, const char* path, Companion& companion, std::size_t bytesToRead)
{
    std::optional<InputFile> file = InputFile::open(system, path);
    if (!file) {
        return;
    }
    const std::ptrdiff_t count = file->read(std::span{companion.bytes}.first(bytesToRead));
    static_cast<void>(file->close());
    if (count < 0) {
        return;
    }
    companion.readable = true;
    companion.count = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < companion.count; ++i) {
        companion.characters[i] = static_cast<char>(companion.bytes[i]);
    }
}

}  // namespace

// The result is the inspector's own object, changed by the next call, and its tableName points
// into `path`, which has to live as long as the facts are used. On an early return the header is
// still the previous table's, so `unread` must be checked first.
const TableFacts& TableInspector::inspect(const char* path)
{
    facts_.unread = Unread::none;
    facts_.size = -1;
    facts_.heldFields = 0;
    facts_.blocks = 0;
    facts_.terminated = false;
    facts_.afterTerminator.reset();
    facts_.lastByte.reset();
    // Only what says what was found: the bytes behind it stay, unread.
    for (Companion* companion : {&facts_.cpg, &facts_.memo}) {
        companion->found = companion->readable = false;
        companion->nameLength = companion->count = 0;
    }

    const std::string_view pathText = path;
    // The folder part includes its separator, since findBeside joins folder and name with nothing
    // between them.
    const std::size_t folderLength = companions_.folderLength(pathText);
    const std::string_view folder = partOf(pathText, 0, folderLength);
    facts_.tableName = partOf(pathText, folderLength);

    std::optional<InputFile> table = InputFile::open(system_, path);
    if (!table) {
        facts_.unread = Unread::cannotOpen;
        return facts_;
    }
    const std::optional<TableHeader> header = readTableHeader(*table);
    if (!header) {
        facts_.unread = Unread::noHeader;
        static_cast<void>(table->close());
        return facts_;
    }
    facts_.header = *header;
    facts_.size = companions_.size(table->descriptor());
    // Goes on from where readTableHeader left the file, so no other read of `table` may come
    // between the two.
    walk(*table);

    // Widened to 64 bits before multiplying, so that a large record count cannot wrap. A header of
    // 97 bytes and 10 records of 20 end at 297; only a file of 298 bytes has its last byte read,
    // at offset 297.
    const std::uint64_t taken = std::uint64_t{facts_.header.headerLength} +
                                std::uint64_t{facts_.header.recordCount} * facts_.header.recordLength;
    if (facts_.size > 0 && static_cast<std::uint64_t>(facts_.size) == taken + 1) {
        std::array<std::uint8_t, 1> last{};
        std::ptrdiff_t count = callInterrupted;
        // An interrupted call is tried again; any other failure leaves lastByte empty.
        while (count == callInterrupted) {
            count = companions_.readAt(table->descriptor(), taken, last);
        }
        if (count == 1) {
            facts_.lastByte = last[0];
        }
    }
    static_cast<void>(table->close());

    findBeside(pathText, folder, "cpg", facts_.cpg, cpgBytesRead);
    // The memo file is looked for only when a held field needs one, so `memo.found` being false
    // does not by itself mean that there is no such file.
    bool hasMemoFields = false;
    for (std::size_t i = 0; i < facts_.heldFields && !hasMemoFields; ++i) {
        hasMemoFields = isMemoType(facts_.header.version, facts_.fields[i].type);
    }
    if (hasMemoFields) {
        findBeside(pathText, folder, memoExtensionOf(facts_.header.version), facts_.memo, memoBytesRead);
    }
    return facts_;
}

void TableInspector::walk(InputFile& table)
{
    for (;;) {
        const WalkStep step = readWalkStep(table);
        if (step.kind == WalkStep::Kind::descriptor) {
            // Descriptors past the limit are counted but not kept: 5,000 of them give 4,096 held
            // fields and 5,000 blocks.
            if (facts_.heldFields < heldFieldLimit) {
                facts_.fields[facts_.heldFields++] = step.descriptor;
            }
            ++facts_.blocks;
            continue;
        }
        if (step.kind == WalkStep::Kind::terminator) {
            facts_.terminated = true;
            // The byte after the terminator is taken only if the block read reaches that far.
            if (step.count > 1) {
                facts_.afterTerminator = step.block[1];
            }
        }
        return;
    }
}

bool TableInspector::listFolder(std::string_view folder)
{
    // The flag is tested first because folder_ and names_ have no initial contents.
    if (folderListed_ && std::string_view{folder_.data(), folderLength_} == folder) {
        return true;
    }
    // Cleared before the buffers are overwritten, so a listing that fails midway is not taken for
    // a cached one by the next table.
    folderListed_ = false;
    if (folder.size() + 1 > folder_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < folder.size(); ++i) {
        folder_[i] = folder[i];
    }
    folder_[folder.size()] = '\0';
    folderLength_ = folder.size();
    CandidateNames candidates{names_};
    FolderVisitor visitor{candidates};
    if (!companions_.listFolder(folder.empty() ? "." : folder_.data(), visitor)) {
        return false;
    }
    namesLength_ = candidates.length;
    folderOverflowed_ = candidates.overflowed;
    folderListed_ = true;
    return true;
}

// Fills `companion` as far as it gets. If the folder cannot be listed or no name matches, `found`
// stays false.
void TableInspector::findBeside(std::string_view path, std::string_view folder, std::string_view extension,
                                Companion& companion, std::size_t bytesToRead)
{
    if (!listFolder(folder)) {
        return;
    }
    BestMatch match{stemOf(partOf(path, folder.size())), extension};
    // The stored names are incomplete, so the folder is listed again straight into the match,
    // which needs no arena. folder_ holds this folder's name since listFolder succeeded.
    if (folderOverflowed_) {
        FolderVisitor visitor{match};
        static_cast<void>(companions_.listFolder(folder.empty() ? "." : folder_.data(), visitor));
    } else {
        for (std::size_t at = 0; at < namesLength_;) {
            // Each stored name ends in 0x00, where the view stops; the step of size + 1 lands on
            // the next one.
            const std::string_view name{names_.data() + at};
            match(name);
            at += name.size() + 1;
        }
    }
    const std::string_view name = match.best();
    if (name.empty()) {
        return;
    }
    companion.found = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        companion.nameBytes[i] = name[i];
    }
    companion.nameLength = name.size();

    std::array<char, 4096 + longestName + 1> companionPath{};
    // `found` is already set here, so a companion whose path is too long is reported as found but
    // not readable. The zeroed array supplies the ending 0x00 that the 1 makes room for.
    if (folder.size() + name.size() + 1 > companionPath.size()) {
        return;
    }
    for (std::size_t i = 0; i < folder.size(); ++i) {
        companionPath[i] = folder[i];
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        companionPath[folder.size() + i] = name[i];
    }
    readStart(system_, companionPath.data(), companion, bytesToRead);
}

}  // namespace kelvor
