// Processes on Windows: Toolhelp snapshots, process handles opened for querying, terminating and
// waiting, and CreateProcessW children that inherit nothing but the standard handles given to them.
#include "platform/process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

// <windows.h> first: the other Win32 headers build on its types.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include "core/paths.h"
#include "platform/win32/child.h"
#include "platform/win32/os_error.h"

namespace platform {

namespace {

using win32::Handle;
using win32::os_fail;
using win32::os_fail_last;

// Lists and controls running processes, and starts new ones either captured or detached. Both ways
// of starting go through create_child, which finds the program, builds its command line and
// environment, and limits inheritance to the standard handles. A captured run gives the child two
// pipes, and a single wait loop serves a PipeReader for each together with the process handle,
// until output and process have ended or a time limit passes. Process owns a handle opened with
// the rights below, which its queries, waits and termination rely on.
constexpr DWORD process_rights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
constexpr DWORD image_path_units = 32768;
// Once the child has ended, what it wrote is already in the pipes; a grandchild that inherited them
// and keeps them open is not waited for longer than this.
constexpr auto drain_after_exit = std::chrono::seconds(2);
// A terminated child ends at once; this only bounds the wait for the system to confirm it.
constexpr DWORD terminate_wait_ms = 5000;
constexpr std::size_t pipe_buffer_size = 65536;

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool is_blank_or_quote(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'"';
}

// A null descriptor means default security; TRUE makes the handle inheritable, which a handle must
// be before it may appear in the child's handle list.
SECURITY_ATTRIBUTES inheritable() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

core::Result<Handle> open_null(DWORD access) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    Handle handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return win32::fail_last();
    return handle;
}

// The read end (ours, overlapped, not inheritable) and the write end (the child's) of one output.
// A named pipe, because anonymous pipes cannot be read with a deadline; FIRST_PIPE_INSTANCE makes
// sure no other program created the name first.
struct OutputPipe {
    Handle read;
    Handle write;
};

core::Result<OutputPipe> make_output_pipe() {
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    // Process id, counter and clock ticks together keep names apart between processes, between
    // calls and between threads, since the counter is atomic.
    const std::wstring name = L"\\\\.\\pipe\\orlo-launcher-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(ticks.QuadPart);
    OutputPipe pipe;
    // The reading end has to exist before CreateFileW can open the name. It allows a single
    // instance and gets no security attributes, so the child cannot inherit it.
    pipe.read.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, pipe_buffer_size,
        0, nullptr));
    if (!pipe.read.valid()) return win32::fail_last();
    SECURITY_ATTRIBUTES attributes = inheritable();
    // Opened without FILE_FLAG_OVERLAPPED, so the child gets an ordinary synchronous handle even
    // though our end is overlapped.
    pipe.write.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.write.valid()) return win32::fail_last();
    return pipe;
}

// Reads one pipe with overlapped calls into its sink. A read still in flight is cancelled and
// finished before the buffer goes away.
class PipeReader {
public:
    PipeReader(HANDLE pipe, std::string& sink) : pipe_(pipe), sink_(sink), buffer_(pipe_buffer_size) {
        // A manual-reset event stays set after the wait loop has seen it, so GetOverlappedResult
        // can still rely on it; start() clears it before the next read. If creation fails, ready()
        // answers false.
        event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { cancel(); }

    bool ready() const { return event_.valid(); }
    bool open() const { return open_; }
    HANDLE event() const { return event_.get(); }

    // Starts the next read unless one is in flight; false once the writers are gone.
    core::Status start() {
        // Each pass leaves a read pending, closes the reader or returns an error, so at most one
        // read uses the buffer at a time. The caller may therefore call this on every round, also
        // for a reader that is still waiting or already closed.
        while (open_ && !pending_) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            ResetEvent(event_.get());
            if (ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &overlapped_)) {
                pending_ = true;  // done already; the event is set and finish() collects it
                break;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                pending_ = true;
            } else if (error == ERROR_BROKEN_PIPE) {
                // A broken pipe is the normal end of output, not an error: the status is success
                // and open() turns false.
                open_ = false;
            } else {
                return win32::fail(error);
            }
        }
        return {};
    }

    // Collects the read whose event is set.
    core::Status finish() {
        DWORD count = 0;
        // FALSE means do not wait, so this may be called only once the event has been signalled.
        // Earlier, the call would fail while the system was still writing into the buffer.
        const BOOL done = GetOverlappedResult(pipe_, &overlapped_, &count, FALSE);
        pending_ = false;
        if (!done) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                open_ = false;
                return {};
            }
            return win32::fail(error);
        }
        sink_.append(buffer_.data(), count);
        return {};
    }

    void cancel() {
        if (pending_) {
            // The read may complete before the cancellation reaches it. The waiting
            // GetOverlappedResult covers both outcomes: it returns only when the system no longer
            // uses buffer_ and overlapped_, and if bytes did arrive they are still added to the
            // sink.
            CancelIoEx(pipe_, &overlapped_);
            DWORD count = 0;
            if (GetOverlappedResult(pipe_, &overlapped_, &count, TRUE)) sink_.append(buffer_.data(), count);
            pending_ = false;
        }
        // Closing the reader keeps start() from beginning another read. With pending_ cleared too,
        // a second call, such as the one from the destructor, does nothing.
        open_ = false;
    }

private:
    HANDLE pipe_;
    std::string& sink_;
    std::vector<char> buffer_;
    Handle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    bool open_ = true;
};

// The attribute list that names the only handles the child inherits.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        // This first call is expected to fail; it only reports how many bytes a list with one
        // attribute needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            error_ = GetLastError();
            // With list_ null the destructor skips the delete, which is valid only for an
            // initialized list. If the update below fails instead, the list is initialized and
            // still gets deleted.
            list_ = nullptr;
            return;
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            error_ = GetLastError();
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }

    DWORD error() const { return error_; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    // The attribute list stores a pointer to this array rather than a copy, so the array must live
    // unchanged until the list is deleted.
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};

// Starts the command with the three standard handles (which must be inheritable) and nothing else.
core::Result<PROCESS_INFORMATION> create_child(const Command& command, HANDLE input, HANDLE output,
                                               HANDLE error) {
    const auto program = win32::resolve_program(command.program);
    if (!program) return std::unexpected(program.error());
    // Not const, because CreateProcessW may write into the command line buffer it is given.
    std::wstring line = win32::command_line(*program, command.arguments);
    const std::wstring environment =
        command.environment.empty() ? std::wstring() : win32::environment_block(command.environment);

    // A handle named twice in the list would make CreateProcessW fail, so repeats are dropped.
    // start_detached passes one handle as both output and error, which gives a list of two entries
    // instead of three.
    std::vector<HANDLE> handles{input};
    if (output != input) handles.push_back(output);
    if (error != input && error != output) handles.push_back(error);
    const InheritedHandles inherited(std::move(handles));
    if (inherited.error() != ERROR_SUCCESS) return win32::fail(inherited.error());

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
    // tells CreateProcessW that the attribute list follows.
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = inherited.list();

    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
    // Inheritance has to be TRUE for the handle list to take effect; the list then narrows it to
    // the handles named. A null environment passes on our own unchanged, and a null folder starts
    // the child in our current one. On success the caller owns both handles in info and must close
    // them.
    if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment.empty() ? nullptr : const_cast<wchar_t*>(environment.c_str()),
                        command.working_dir ? command.working_dir->c_str() : nullptr, &startup.StartupInfo,
                        &info)) {
        return win32::fail_last();
    }
    return info;
}

}  // namespace

namespace win32 {

std::wstring quote_argument(std::wstring_view argument) {
    // An argument without blanks or quotes goes through unchanged, backslashes included. An empty
    // one has to be quoted, or it would vanish from the child's argument list.
    if (!argument.empty() &&
        std::find_if(argument.begin(), argument.end(), is_blank_or_quote) == argument.end()) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each one is written twice and the
        // quote gets one of its own.
        if (c == L'"') {
            // For one backslash before a quote this writes 1 * 2 + 1 = 3 backslashes and then the
            // quote; the child reads them back as one backslash and a literal quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows: trailing backslashes are doubled so that it stays a quote.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::string>& arguments) {
    // A path holds no quotes, and the first word is read up to its closing quote with backslashes
    // taken as they are.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& argument : arguments) {
        line.push_back(L' ');
        line += quote_argument(wide(argument));
    }
    return line;
}

std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& added) {
    // The search for "=" starts at index 1, so "=C:=C:\folder" gives "=C:" and "PATH=x" gives
    // "PATH".
    const auto name_of = [](std::wstring_view entry) {
        // "=C:=C:\folder" entries keep the current folder of each drive; their name starts with "=".
        return entry.substr(0, entry.find(L'=', 1));
    };
    const auto compare = [](std::wstring_view a, std::wstring_view b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()), TRUE);
    };
    std::vector<std::wstring> entries;
    // If a name is given twice in added, both entries stay, and the stable sort keeps them in the
    // order given.
    for (const auto& [name, value] : added)
        entries.push_back(wide(name) + L"=" + wide(value));
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry != L'\0';) {
            const std::wstring_view text(entry);
            // Names are compared without regard to case, so an added "PATH" takes the place of an
            // inherited "Path" instead of standing beside it.
            const bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& variable) {
                return compare(wide(variable.first), name_of(text)) == CSTR_EQUAL;
            });
            if (!replaced) entries.emplace_back(text);
            // Entries lie one after another, each ending in a nul, and an empty entry ends the
            // block; the extra 1 steps over the nul.
            entry += text.size() + 1;
        }
        FreeEnvironmentStringsW(inherited);
    }
    // Windows keeps the block sorted by name without regard to case, and some programs rely on it.
    std::stable_sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
        return compare(name_of(a), name_of(b)) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    // The block ends with an additional nul after the last entry's own. Without entries, this line
    // supplies the first of the two nuls that make up an empty block.
    if (block.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

core::Result<std::wstring> resolve_program(const std::filesystem::path& program) {
    // A program given with a folder is returned as it stands, with no search and no check that it
    // exists. Only a bare name is looked up, and only in the folders of PATH.
    if (program.has_parent_path()) return program.native();
    const DWORD path_length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (path_length == 0) return fail(ERROR_FILE_NOT_FOUND);
    std::wstring folders(path_length, L'\0');
    // The first call counted the terminating nul and this one does not, so the resize cuts the nul
    // off the string.
    folders.resize(GetEnvironmentVariableW(L"PATH", folders.data(), path_length));
    std::vector<wchar_t> found(MAX_PATH);
    for (;;) {
        // The extension ".exe" is added only when the name has none. A result shorter than the
        // buffer is the path's length; otherwise it is the size needed, and the search is repeated
        // with a larger buffer.
        const DWORD length = SearchPathW(folders.c_str(), program.c_str(), L".exe",
                                         static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (length == 0) return fail_last();
        if (length < found.size()) return std::wstring(found.data(), length);
        found.resize(length + 1);
    }
}

core::Result<CapturedRun> run_captured_until(const Command& command,
                                             std::optional<std::chrono::milliseconds> timeout) {
    // Taken before anything is opened, so the time spent on starting the child counts towards the
    // timeout.
    const auto started = std::chrono::steady_clock::now();
    auto input = open_null(GENERIC_READ);
    if (!input) return std::unexpected(input.error());
    auto out = make_output_pipe();
    if (!out) return std::unexpected(out.error());
    auto err = make_output_pipe();
    if (!err) return std::unexpected(err.error());

    const auto child = create_child(command, input->get(), out->write.get(), err->write.get());
    if (!child) return std::unexpected(child.error());
    Handle process(child->hProcess);
    CloseHandle(child->hThread);
    // Only the child holds the write ends now, so the pipes break when it (and whatever it started
    // with them) is gone.
    input->reset();
    out->write.reset();
    err->write.reset();

    CapturedRun run;
    // The readers hold raw pipe handles and references to the strings in run. Those are declared
    // earlier and so destroyed later, which lets a reader's destructor finish a pending read while
    // pipe and string still exist.
    std::array<std::unique_ptr<PipeReader>, 2> readers{
        std::make_unique<PipeReader>(out->read.get(), run.output.standard_output),
        std::make_unique<PipeReader>(err->read.get(), run.output.standard_error)};
    for (auto& reader : readers) {
        if (!reader->ready()) return fail_last();
    }

    using clock = std::chrono::steady_clock;
    const std::optional<clock::time_point> deadline =
        timeout ? std::optional<clock::time_point>(started + *timeout) : std::nullopt;
    std::optional<clock::time_point> drain_deadline;
    bool exited = false;
    for (;;) {
        for (auto& reader : readers) {
            if (auto reading = reader->start(); !reading) return std::unexpected(reading.error());
        }
        std::vector<HANDLE> waits;
        std::vector<PipeReader*> waiting;
        // Readers come before the process in waits, and waiting lists them in the same order, so
        // an index below waiting.size() picks the reader and the one after them is the process.
        // When several are signalled the lowest index is reported, so finished reads are collected
        // before the exit is noticed.
        for (auto& reader : readers) {
            if (reader->open()) {
                waits.push_back(reader->event());
                waiting.push_back(reader.get());
            }
        }
        // An ended process stays signalled. Left in the list, it would end each later wait at once
        // and keep pushing the drain deadline back.
        if (!exited) waits.push_back(process.get());
        if (waits.empty()) break;

        std::optional<clock::time_point> until = deadline;
        // The earlier limit counts. With a timeout of 10 s, a child that exits at 3 s leaves its
        // pipes until 5 s, while one that exits at 9.5 s leaves them only until 10 s.
        if (drain_deadline && (!until || *drain_deadline < *until)) until = drain_deadline;
        DWORD wait_ms = INFINITE;
        if (until) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*until - clock::now()).count();
            // A limit already passed becomes 0, which only polls. The upper bound stays one below
            // INFINITE, which would otherwise mean waiting without limit.
            wait_ms = static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
        }
        const DWORD woke =
            WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, wait_ms);
        if (woke == WAIT_TIMEOUT) {
            if (deadline && clock::now() >= *deadline) {
                // The overall limit can also pass while the pipes are being drained. The child has
                // then ended already and needs no terminating, but the run still counts as timed
                // out.
                if (!exited) {
                    TerminateProcess(process.get(), 1);
                    WaitForSingleObject(process.get(), terminate_wait_ms);
                }
                // Cancelling before the return matters: it collects bytes that have just arrived
                // while run still holds the strings. The result keeps the output read so far, and
                // no exit code is set.
                for (auto& reader : readers)
                    reader->cancel();
                run.timed_out = true;
                return run;
            }
            if (drain_deadline && clock::now() >= *drain_deadline) {
                for (auto& reader : readers)
                    reader->cancel();
                break;
            }
            // The time left is cut to whole milliseconds, so a wait can end a fraction early with
            // neither limit reached; another round then waits for the rest.
            continue;
        }
        if (woke == WAIT_FAILED || woke >= WAIT_OBJECT_0 + waits.size()) return fail_last();
        const std::size_t index = woke - WAIT_OBJECT_0;
        if (index < waiting.size()) {
            if (auto read = waiting[index]->finish(); !read) return std::unexpected(read.error());
        } else {
            exited = true;
            drain_deadline = clock::now() + drain_after_exit;
        }
    }
    if (!exited && WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return fail_last();
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return fail_last();
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    run.output.exit_code = static_cast<int>(code);
    return run;
}

}  // namespace win32

std::uint32_t current_process_id() {
    return GetCurrentProcessId();
}

OsResult<std::vector<ProcessEntry>> list_processes() {
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return os_fail_last();
    std::vector<ProcessEntry> entries;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        const std::wstring_view name(entry.szExeFile, wcsnlen(entry.szExeFile, std::size(entry.szExeFile)));
        entries.push_back(ProcessEntry{entry.th32ProcessID, win32::narrow(name)});
        entry.dwSize = sizeof(entry);
    }
    // The loop ends the same way at the end of the list and on a failure; only the error code
    // tells them apart, so nothing may come between the last snapshot call and this check.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) return os_fail(error);
    return entries;
}

OsResult<Process> Process::open(std::uint32_t pid) {
    HANDLE handle = OpenProcess(process_rights, FALSE, pid);
    if (handle == nullptr) {
        const DWORD error = GetLastError();
        // The id names no process (any more).
        if (error == ERROR_INVALID_PARAMETER) {
            return platform::os_fail(ErrorKind::not_found, win32::error_from(error));
        }
        return os_fail(error);
    }
    // Process takes over the handle before the exit check, so each return below closes it unless
    // the object is handed to the caller.
    Process process(pid, reinterpret_cast<std::intptr_t>(handle));
    // Somebody else's handle keeps an ended process's object alive; it has ended all the same.
    const auto exited = process.has_exited();
    if (!exited) return std::unexpected(exited.error());
    if (*exited) return platform::os_fail(ErrorKind::not_found, win32::error_from(ERROR_INVALID_PARAMETER));
    return process;
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), handle_(other.handle_) {
    // The value -1 marks an object without a handle. Setting it here leaves a single owner, so the
    // handle is not closed twice.
    other.handle_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (handle_ != -1) CloseHandle(as_handle(handle_));
        pid_ = other.pid_;
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

Process::~Process() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
}

OsResult<std::filesystem::path> Process::image_path() const {
    // The handle is this very process's, so the path cannot be another's that took over its id.
    std::vector<wchar_t> buffer(image_path_units);
    // On input this is the buffer's capacity in UTF-16 units; on success it becomes the path's
    // length without the nul.
    DWORD size = image_path_units;
    if (!QueryFullProcessImageNameW(as_handle(handle_), 0, buffer.data(), &size)) return os_fail_last();
    return std::filesystem::path(std::wstring(buffer.data(), size));
}

OsResult<bool> Process::has_exited() const {
    // A process handle becomes signalled when the process ends, so a wait of zero asks without
    // blocking. The exit code is not used, because a process may itself exit with STILL_ACTIVE.
    switch (WaitForSingleObject(as_handle(handle_), 0)) {
        case WAIT_OBJECT_0:
            return true;
        case WAIT_TIMEOUT:
            return false;
        default:
            return os_fail_last();
    }
}

OsStatus Process::terminate() const {
    // Termination is only requested here, with exit code 0, and may not be complete on return;
    // wait() tells when the process has ended.
    if (!TerminateProcess(as_handle(handle_), 0)) return os_fail_last();
    return {};
}

OsResult<bool> Process::wait(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const DWORD wait_ms = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
        switch (WaitForSingleObject(as_handle(handle_), wait_ms)) {
            case WAIT_OBJECT_0:
                return true;
            case WAIT_TIMEOUT:
                // Waits of more than 49 days come back in pieces.
                if (left.count() <= static_cast<long long>(wait_ms)) return false;
                break;
            default:
                return os_fail_last();
        }
    }
}

core::Result<ChildOutput> run_captured(const Command& command) {
    // Without a timeout there is no overall deadline, so this blocks until the child exits,
    // however long that takes.
    auto run = win32::run_captured_until(command, std::nullopt);
    if (!run) return std::unexpected(run.error());
    return std::move(run->output);
}

core::Status start_detached(const Command& command) {
    auto input = open_null(GENERIC_READ);
    if (!input) return std::unexpected(input.error());
    auto output = open_null(GENERIC_WRITE);
    if (!output) return std::unexpected(output.error());
    // Output and error share one NUL handle. The child receives its own inherited copies, so ours
    // may close when this function returns.
    const auto child = create_child(command, input->get(), output->get(), output->get());
    if (!child) return std::unexpected(child.error());
    // Closing these handles does not end the child; it runs on, and its exit code is not
    // collected.
    CloseHandle(child->hThread);
    CloseHandle(child->hProcess);
    return {};
}

}  // namespace platform
