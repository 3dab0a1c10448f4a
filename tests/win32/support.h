// What the Windows tests share: a fresh folder under the user's temporary folder, the helper program
// and copies of it under other names, small file helpers and a wait for a file another process writes.
// The suites of other modules that start the helper use it too (target orlo_win32_test_support).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "core/paths.h"
#include "core/unicode.h"
#include "platform/process.h"
#include "platform/program.h"

namespace win32_test {

namespace fs = std::filesystem;

// Created inside the folder Windows hands out for temporary files, with a blank in its name so that
// every path the tests pass on needs quoting.
class TempFolder {
public:
    TempFolder() {
        auto made = platform::create_random_dir("orlo win32 ", 8);
        if (!made) throw std::runtime_error(made.error().full_text());
        path_ = *made;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline fs::path test_folder() {
    auto program = platform::program_path();
    if (!program) throw std::runtime_error(program.error().full_text());
    return program->parent_path();
}

// Built in tests/win32; the build names it for every suite that starts it.
inline fs::path helper_program() { return core::path_from_utf8(ORLO_TEST_HELPER_PROGRAM); }
inline fs::path fake_dll() {
    return test_folder() / "win32_fake_dll.dll";
}

// A copy of the helper under `name` in `folder`; what it does follows from the name.
inline fs::path stand_in(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    const fs::path copy = folder / core::path_from_utf8(name);
    fs::copy_file(helper_program(), copy, fs::copy_options::overwrite_existing);
    return copy;
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + core::path_to_utf8(path));
}

inline std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file another process writes, once it is there and opens; none after `limit`. A file that
// MoveFileExW has just put in place refuses to open for a moment, while the mover still holds it
// open for deletion.
inline std::optional<std::string> wait_for_file(const fs::path& path,
                                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::error_code error;
        if (fs::exists(path, error)) {
            if (auto bytes = read_file(path)) return bytes;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The lines of a helper record that start with `key` + "=", without that prefix.
inline std::vector<std::string> record_values(const std::string& record, const std::string& key) {
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\n', start);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(start, end - start);
        if (line.starts_with(key + "=")) values.push_back(line.substr(key.size() + 1));
        start = end + 1;
    }
    return values;
}

// Whether a process of this file name runs now.
inline bool is_running(const std::string& name) {
    const auto processes = platform::list_processes();
    if (!processes) throw std::runtime_error(processes.error().error.full_text());
    for (const auto& process : *processes) {
        if (core::ascii_iequals(process.name, name)) return true;
    }
    return false;
}

// Sets an environment variable of this process for one test and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const wchar_t* name, const std::wstring& value) : name_(name) {
        std::vector<wchar_t> buffer(32768);
        const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
            old_ = std::wstring(buffer.data(), length);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvOverride() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// Sets a string value under HKEY_CURRENT_USER for one test and puts back what was there, so that the
// tests leave a real FiveM's "Last Run Location" as they found it.
class RegistryOverride {
public:
    RegistryOverride(const std::wstring& key, const std::wstring& name, const std::wstring& text)
        : key_(key), name_(name) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_,
                            nullptr) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot open the registry key");
        }
        DWORD size = 0;
        if (RegQueryValueExW(handle_, name.c_str(), nullptr, &old_type_, nullptr, &size) == ERROR_SUCCESS) {
            old_.resize(size);
            RegQueryValueExW(handle_, name.c_str(), nullptr, &old_type_, old_.data(), &size);
            had_old_ = true;
        }
        RegSetValueExW(handle_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    ~RegistryOverride() {
        if (had_old_) {
            RegSetValueExW(handle_, name_.c_str(), 0, old_type_, old_.data(),
                           static_cast<DWORD>(old_.size()));
        } else {
            RegDeleteValueW(handle_, name_.c_str());
        }
        RegCloseKey(handle_);
    }
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;

private:
    std::wstring key_;
    std::wstring name_;
    HKEY handle_ = nullptr;
    bool had_old_ = false;
    DWORD old_type_ = REG_NONE;
    std::vector<BYTE> old_;
};

// A child started straight through CreateProcessW, for the tests that need its handle.
class Child {
public:
    explicit Child(const fs::path& program, const std::wstring& arguments = L"") {
        std::wstring line = L"\"" + program.native() + L"\"";
        if (!arguments.empty()) line += L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &info)) {
            throw std::runtime_error("cannot start " + core::path_to_utf8(program));
        }
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        pid_ = info.dwProcessId;
    }
    ~Child() {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_; }
    bool running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    // The image is mapped and named by the time the process has finished its start-up.
    void wait_until_started() const { WaitForInputIdle(process_, 5000); }
    void kill() const {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

}  // namespace win32_test
