// Real things for the FiveM tests that are the same on every system: fixtures, DLL and rpf images,
// the layout of a fake installation and the lock of the tests that run FiveM's programs.
#include "support.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "fivem/closer.h"
#include "platform/process.h"

namespace fivem_test {

std::string read_fixture(std::string_view name) {
    return read_file(std::filesystem::path(FIVEM_FIXTURES) / name);
}

namespace {

void put_u16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string dll_image(const DllShape& shape) {
    const std::int64_t minimal =
        std::int64_t{shape.e_lfanew} + 24 + shape.optional_size + 40 * std::int64_t{shape.sections};
    const std::int64_t size = std::max<std::int64_t>(minimal + shape.size_change, 64);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    const std::size_t pe = shape.e_lfanew;
    if (pe + 26 <= bytes.size()) {
        bytes.replace(pe, 4, shape.signature.substr(0, 4));
        put_u16(bytes, pe + 4, 0x8664);
        put_u16(bytes, pe + 6, shape.sections);
        put_u16(bytes, pe + 20, shape.optional_size);
        put_u16(bytes, pe + 22, shape.characteristics);
        put_u16(bytes, pe + 24, shape.magic);
    }
    put_u32(bytes, 60, shape.e_lfanew);
    return bytes;
}

std::string rpf_archive(std::uint32_t entries, std::uint32_t names_length, std::size_t total_size) {
    std::string bytes(std::max<std::size_t>(total_size, 16), '\0');
    bytes.replace(0, 4, "\x37\x46\x50\x52");
    put_u32(bytes, 4, entries);
    put_u32(bytes, 8, names_length);
    bytes.resize(total_size);
    return bytes;
}

// Every file of the layout but FiveM.exe, which each system makes its own way.
void write_installation(const FakeInstall& install) {
    write_file(install.app / "CoreRT.dll", dll_image());
    for (const char* name : {"rage-scripting-five.dll", "adhesive.dll", "nui-core.dll"})
        write_file(install.app / name, dll_image());
    std::filesystem::create_directories(install.app / "mods");
}

FiveMProcessTestLock::FiveMProcessTestLock() {
    const auto path = std::filesystem::temp_directory_path() / "orlo-fivem-process-tests.lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
        auto taken = platform::LockFile::acquire(path);
        if (taken) {
            lock_.emplace(std::move(*taken));
            return;
        }
        if (taken.error().kind != platform::ErrorKind::would_block || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("cannot lock " + path.string() + ": " + taken.error().error.full_text());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FiveMProcessTestLock::~FiveMProcessTestLock() {
    // A FiveM that a launch started runs detached and may outlive the test by a moment (its folder
    // already gone); the next holder's closer would find it and refuse to go on. Wait for it first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto running = platform::list_processes();
        if (!running) break;
        bool fivem_left = false;
        for (const auto& entry : *running) fivem_left = fivem_left || fivem::is_fivem_process_name(entry.name);
        if (!fivem_left) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace fivem_test
