/*
 * Answers int 21h from memory, so that code written for DOS runs in a test elsewhere. Each callDos
 * finds the living DosModel through one pointer, records the call, lets a pending ^C or a chosen
 * failure act, then hands the registers to the handler of its function. The handlers work on the
 * model's handles, files and console flags, and reply as DOS does: a result in AX or DX, or the
 * carry set with an error code in AX. A function that is not modelled fails the running test.
 */
#include "model.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "dos/machine.hpp"

namespace kelvor::dos {

namespace {

// Set by the constructor and cleared by the destructor, so one model at a time must be alive: a
// second takes the calls over, and its end leaves none to answer.
test::DosModel* current = nullptr;

// DOS's error codes, in AX with the carry set.
constexpr std::uint16_t invalidFunction = 1;
constexpr std::uint16_t fileNotFound = 2;
constexpr std::uint16_t accessDenied = 5;
constexpr std::uint16_t invalidHandle = 6;

// Depends on callDos having cleared the carry beforehand: a handler that never comes here has
// succeeded.
void fail(Registers& registers, std::uint16_t error)
{
    registers.ax = error;
    registers.carry = true;
}

std::string hex(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The lowest free number from 5 up, as DOS keeps 0 to 4 for its standard handles. With 5 and 7
// open it yields 6, so a closed handle's number soon comes back.
std::uint16_t freeHandle(const test::DosModel& model)
{
    std::uint16_t handle = 5;
    while (model.handles.contains(handle)) {
        ++handle;
    }
    return handle;
}

// DOS reads and writes the memory it is pointed at.
unsigned char* memoryAt(const Registers& registers)
{
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(registers.address));
}

void open(test::DosModel& model, Registers& registers)
{
    const std::string name = static_cast<const char*>(registers.address);
    // The last record is this very call's, pushed by callDos before it came here; the name is
    // added even when the open then fails.
    model.calls.back() += " " + name;
    // The low three bits are the access: 0 reads, 1 writes, 2 does both. The sharing bits above
    // them are ignored.
    const auto access = static_cast<std::uint8_t>(registers.ax & 0x07U);
    if (access > 2) {
        return fail(registers, invalidFunction);
    }
    test::DosModel::Handle handle{.name = name, .access = access};
    if (name == "NUL") {
        handle.kind = test::DosModel::Handle::Kind::nul;
    } else if (const auto file = model.files.find(name); file == model.files.end()) {
        return fail(registers, fileNotFound);
    } else if (file->second.readOnly && access != 0) {
        return fail(registers, accessDenied);
    } else {
        handle.kind = test::DosModel::Handle::Kind::file;
    }
    const std::uint16_t number = freeHandle(model);
    model.handles[number] = handle;
    registers.ax = number;
}

void read(test::DosModel& model, test::DosModel::Handle& handle, Registers& registers)
{
    if (handle.access == 1) {
        return fail(registers, accessDenied);
    }
    // The console and the null device have no input here: a read of them is at its end at once.
    if (handle.kind != test::DosModel::Handle::Kind::file) {
        registers.ax = 0;
        return;
    }
    const std::string& bytes = model.files[handle.name].bytes;
    // At position 30 of a file of 40 bytes, a request for 32 gets 10, and the next one gets 0,
    // which is how the end of the file shows.
    const std::size_t count = std::min<std::size_t>(registers.cx, bytes.size() - std::min(handle.position, bytes.size()));
    std::memcpy(memoryAt(registers), bytes.data() + handle.position, count);
    handle.position += count;
    registers.ax = static_cast<std::uint16_t>(count);
}

void write(test::DosModel& model, test::DosModel::Handle& handle, Registers& registers)
{
    if (handle.access == 0 && handle.kind == test::DosModel::Handle::Kind::file) {
        return fail(registers, accessDenied);
    }
    std::string_view bytes{static_cast<const char*>(registers.address), registers.cx};
    // Caps what one request takes, so that a test can make a caller meet short counts.
    bytes = bytes.substr(0, std::min(bytes.size(), model.mostAWrite));
    switch (handle.kind) {
    case test::DosModel::Handle::Kind::nul:
        break;
    case test::DosModel::Handle::Kind::console:
        // Cooked, the console's driver stops at the end-of-file byte.
        if (!model.consoleRaw) {
            // "AB", 0x1A, "C" leaves "AB" and a count of 2; without the byte, find yields npos and
            // everything stays.
            bytes = bytes.substr(0, bytes.find('\x1A'));
        }
        model.console.append(bytes);
        break;
    case test::DosModel::Handle::Kind::file: {
        std::string& file = model.files[handle.name].bytes;
        // A write of no bytes cuts the file at the handle's position.
        if (bytes.empty()) {
            file.resize(handle.position);
        }
        // Only bytes past the file's end use up disk room. At position 8 of a file of 10, writing
        // 5 grows it by 3; with room for 1, two are cut, 3 are written and the position becomes
        // 11.
        const std::size_t growth = handle.position + bytes.size() > file.size() ? handle.position + bytes.size() - file.size() : 0;
        if (growth > model.diskRoom) {
            bytes = bytes.substr(0, bytes.size() - (growth - model.diskRoom));
        }
        model.diskRoom -= std::min(model.diskRoom, growth);
        file.replace(handle.position, bytes.size(), bytes);
        handle.position += bytes.size();
        break;
    }
    }
    // A full disk shows as a count below CX with the carry clear, not as an error, so a caller has
    // to compare the two.
    registers.ax = static_cast<std::uint16_t>(bytes.size());
}

void deviceInformation(test::DosModel& model, const test::DosModel::Handle& handle, Registers& registers)
{
    switch (handle.kind) {
    case test::DosModel::Handle::Kind::console:
        // A character device, the standard input and output, raw or cooked;
        // in DH its driver's attributes (bit 15 of the word: a character
        // device), as MS-DOS reports the console: 80D3h.
        registers.dx = static_cast<std::uint16_t>(0x8000U | 0xD3U | (model.consoleRaw ? 0x20U : 0U));
        break;
    case test::DosModel::Handle::Kind::nul:
        // The null device, and its driver's attributes: 8084h.
        registers.dx = 0x8084;
        break;
    case test::DosModel::Handle::Kind::file:
        // A disk file on drive C: (2).
        registers.dx = 0x0002;
        break;
    }
}

void setDeviceInformation(test::DosModel& model, const test::DosModel::Handle& handle, Registers& registers)
{
    // DH must be zero, so a word obtained from the device information, such as 80D3h, is refused
    // until its upper half is cleared.
    if ((registers.dx & 0xFF00U) != 0 || handle.kind == test::DosModel::Handle::Kind::file) {
        return fail(registers, invalidFunction);
    }
    if (handle.kind == test::DosModel::Handle::Kind::console) {
        model.consoleRaw = (registers.dx & 0x20U) != 0;
    }
}

bool isCookedConsole(const test::DosModel& model, std::uint16_t handle)
{
    const auto found = model.handles.find(handle);
    return found != model.handles.end() && found->second.kind == test::DosModel::Handle::Kind::console &&
           !model.consoleRaw;
}

// A ^C pressed and not yet taken is taken at a call that checks for it.
void checkForControlC(test::DosModel& model, const Registers& registers)
{
    const std::uint16_t function = registers.ax >> 8U;
    const bool consoleInputOrOutput = (function == 0x3F || function == 0x40) && isCookedConsole(model, registers.bx);
    // With BREAK off, only a read or write on the cooked console takes the ^C; at other calls it
    // stays pending. Function 33h never takes it, so BREAK can be changed while one waits.
    if (model.controlCPending && function != 0x33 && (model.breakOn || consoleInputOrOutput)) {
        // Keeps both flags as they stand before this call is served, which is the state the
        // program would leave behind.
        model.ended = test::DosModel::Ending{.consoleRaw = model.consoleRaw, .breakOn = model.breakOn};
        model.controlCPending = false;
    }
}

void breakState(test::DosModel& model, Registers& registers)
{
    if (registers.ax == 0x3300) {
        registers.dx = static_cast<std::uint16_t>((registers.dx & 0xFF00U) | (model.breakOn ? 1U : 0U));
    } else if (registers.ax == 0x3301 && (registers.dx & 0xFFU) <= 1) {
        model.breakOn = (registers.dx & 0xFFU) == 1;
    } else {
        ADD_FAILURE() << "BREAK call " << hex(registers.ax) << " with DL " << hex(registers.dx) << " is not modelled";
        fail(registers, invalidFunction);
    }
}

}  // namespace

void callDos(Registers& registers)
{
    if (current == nullptr) {
        ADD_FAILURE() << "int 21h called without a model of DOS";
        return fail(registers, invalidFunction);
    }
    test::DosModel& model = *current;
    model.calls.push_back(hex(registers.ax) + " " + hex(registers.bx) + " " + hex(registers.cx));
    registers.carry = false;
    // Counts from 0: this call is already in the list, so its index is the size less one.
    if (model.controlCBeforeCall == model.calls.size() - 1) {
        model.controlCPending = true;
    }
    checkForControlC(model, registers);
    const std::uint16_t function = registers.ax >> 8U;
    // For these two functions AL selects the operation, so a chosen failure must match all of AX;
    // for others AL is masked off, and 3D00h also matches an open with AX = 3D02h.
    const bool takesAl = function == 0x33 || function == 0x44;
    if (model.failingCall == (takesAl ? registers.ax : registers.ax & 0xFF00U)) {
        return fail(registers, model.failingError);
    }
    if (function == 0x3D) {
        return open(model, registers);
    }
    if (function == 0x33) {
        return breakState(model, registers);
    }
    // Everything below takes its handle in BX, so an unknown one is answered with an error before
    // the function is looked at.
    const auto handle = model.handles.find(registers.bx);
    if (handle == model.handles.end()) {
        return fail(registers, invalidHandle);
    }
    switch (function) {
    case 0x3E:
        model.handles.erase(handle);
        break;
    case 0x3F:
        read(model, handle->second, registers);
        break;
    case 0x40:
        write(model, handle->second, registers);
        break;
    case 0x44:
        if (registers.ax == 0x4400) {
            deviceInformation(model, handle->second, registers);
        } else if (registers.ax == 0x4401) {
            setDeviceInformation(model, handle->second, registers);
        } else {
            ADD_FAILURE() << "IOCTL " << hex(registers.ax) << " is not modelled";
            fail(registers, invalidFunction);
        }
        break;
    default:
        ADD_FAILURE() << "int 21h, AX = " << hex(registers.ax) << ", is not modelled";
        fail(registers, invalidFunction);
    }
}

namespace test {

DosModel::DosModel()
{
    for (std::uint16_t standard = 0; standard < 3; ++standard) {
        handles[standard] = {.kind = Handle::Kind::console, .access = 2};
    }
    current = this;
}

DosModel::~DosModel()
{
    current = nullptr;
}

void DosModel::redirect(std::uint16_t handle, const std::string& name)
{
    // Empties a file of that name if there is one; the handle is then open for writing alone, and
    // a read of it is denied.
    files[name] = {};
    handles[handle] = {.kind = Handle::Kind::file, .name = name, .access = 1};
}

}  // namespace test
}  // namespace kelvor::dos
