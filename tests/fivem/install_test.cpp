// Finding and checking a real FiveM installation in temporary folders: candidates, folders, DLLs, mods.
// Where this system cannot make links, what a link would show is left out.
#include "fivem/install.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "fivem/mods.h"
#include "platform/fs.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using fivem_test::dll_image;
using fivem_test::DllShape;
using fivem_test::FakeInstall;
using fivem_test::rpf_archive;
using fivem_test::TempDir;
using fivem_test::write_file;

// Expected when the search through the roots ends without a usable program.
constexpr const char* not_found = "FiveM was not found. Install and set up FiveM, then try again.";
// Expected when a path given explicitly is refused; there the search is not tried instead.
constexpr const char* invalid = "The FiveM installation is invalid. Reinstall FiveM and try again.";

// How the system names the file a path leads to: FiveM is found under that name (on Windows the
// final path in verbatim form).
fs::path as_found(const fs::path& path) {
    auto named = platform::canonical_path(path);
    // Throws because the ASSERT macros need a function returning void; GoogleTest reports the
    // exception as a failure of the running test.
    if (!named) throw std::runtime_error(named.error().error.full_text());
    return *named;
}

// Each folder is one layout. "a" has both programs and the outer one must win; "b" has only the
// one inside FiveM.app; "c" and "d" serve roots that already name the file or the application
// folder.
TEST(FindFiveM, CandidatesAreTriedInOrder) {
    TempDir dir;
    const fs::path root = dir.path();
    write_file(root / "a" / "FiveM.exe", "");
    write_file(root / "a" / "FiveM.app" / "FiveM.exe", "");
    write_file(root / "b" / "FiveM.app" / "FiveM.exe", "");
    write_file(root / "c" / "FiveM.exe", "");
    write_file(root / "d" / "FiveM.exe", "");
    // Left empty on purpose: a root naming this folder finds no program inside and must go up to
    // "d/FiveM.exe".
    fs::create_directories(root / "d" / "FiveM.app");
    // Appending an empty path adds a trailing separator, which makes filename() empty. The last
    // two cases show that such roots are still recognised by their last real component.
    const struct {
        const char* name;
        fs::path search_root;
        fs::path expected;
    } cases[] = {
        {"root holding FiveM.exe", root / "a", root / "a" / "FiveM.exe"},
        {"FiveM.app inside the root", root / "b", root / "b" / "FiveM.app" / "FiveM.exe"},
        {"root naming FiveM.exe itself", root / "c" / "FiveM.exe", root / "c" / "FiveM.exe"},
        {"root naming FiveM.app", root / "d" / "FiveM.app", root / "d" / "FiveM.exe"},
        {"root naming FiveM.app with a trailing separator", root / "d" / "FiveM.app" / "",
         root / "d" / "FiveM.exe"},
        {"root naming FiveM.exe with a trailing separator", root / "c" / "FiveM.exe" / "",
         root / "c" / "FiveM.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = fivem::find_fivem_exe_in({c.search_root});
        ASSERT_TRUE(found.has_value()) << found.error().full_text();
        EXPECT_EQ(*found, as_found(c.expected));
    }
}

// Both candidates below "linked" carry the right name but are no plain files: one is a link, the
// other a folder. The search must go on to the next root instead of stopping with an error.
TEST(FindFiveM, LinksAndFoldersAreSkippedAndLetterCaseIsKept) {
    if (const auto why = test_support::links_unavailable()) GTEST_SKIP() << *why;
    TempDir dir;
    write_file(dir.path() / "real" / "fivem.EXE", "");
    fs::create_directories(dir.path() / "linked" / "FiveM.app");
    fs::create_symlink(dir.path() / "real" / "fivem.EXE", dir.path() / "linked" / "FiveM.exe");
    fs::create_directories(dir.path() / "linked" / "FiveM.app" / "FiveM.exe");
    // Linux folders are case-sensitive, so the other spelling is reached as a root naming the file itself.
    const auto found = fivem::find_fivem_exe_in({dir.path() / "linked", dir.path() / "real" / "fivem.EXE"});
    ASSERT_TRUE(found.has_value());
    // The name comes back as "fivem.EXE", the way the file is spelled on disk.
    EXPECT_EQ(*found, dir.path() / "real" / "fivem.EXE");
    // With only the unusable root, or with no roots at all, the outcome is the same ordinary
    // error.
    EXPECT_EQ(fivem::find_fivem_exe_in({dir.path() / "linked"}).error().message(), not_found);
    EXPECT_EQ(fivem::find_fivem_exe_in({}).error().message(), not_found);
}

#ifndef _WIN32
// Windows asks the registry first (the Win32 suite's FiveMRoots).
TEST(FindFiveM, LocalAppDataIsTheRootWithoutARegistry) {
    TempDir dir;
    write_file(dir.path() / "FiveM" / "FiveM.exe", "");
    ::setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    const auto found = fivem::find_fivem_exe(std::nullopt);
    ::unsetenv("LOCALAPPDATA");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, dir.path() / "FiveM" / "FiveM.exe");
    // The installation is still on disk, but with the variable gone there is no root left that
    // leads to it.
    EXPECT_EQ(fivem::find_fivem_exe(std::nullopt).error().message(), not_found);
}
#endif

// An explicit path is taken or refused as it stands. The file must have the right name, be a
// regular file and not be a link, even when the link leads to a valid "FiveM.exe".
TEST(FindFiveM, ExplicitPathMustBeAPlainFiveMExe) {
    TempDir dir;
    write_file(dir.path() / "FiveM.exe", "");
    write_file(dir.path() / "Other.exe", "");
    // A folder with the program's name, so the name check alone would let it through.
    fs::create_directories(dir.path() / "folder" / "FiveM.exe");
    std::vector<fs::path> refused_paths{dir.path() / "Other.exe", dir.path() / "folder" / "FiveM.exe"};
#ifndef _WIN32
    // Windows takes "none\.." away from a path before it looks at the folders.
    refused_paths.push_back(dir.path() / "none" / ".." / "FiveM.exe");
#endif
    if (!test_support::links_unavailable()) {
        fs::create_symlink(dir.path() / "FiveM.exe", dir.path() / "folder" / "x");
        fs::create_directories(dir.path() / "l");
        fs::create_symlink(dir.path() / "FiveM.exe", dir.path() / "l" / "FiveM.exe");
        refused_paths.push_back(dir.path() / "l" / "FiveM.exe");
    }
    // Compared through as_found, since the accepted path is returned in the system's own form.
    EXPECT_EQ(*fivem::find_fivem_exe(dir.path() / "FiveM.exe"), as_found(dir.path() / "FiveM.exe"));
    for (const fs::path& refused : refused_paths) {
        SCOPED_TRACE(refused.string());
        const auto found = fivem::find_fivem_exe(refused);
        ASSERT_FALSE(found.has_value());
        // Taken as text, "none/../FiveM.exe" is the valid program, but "none" does not exist, so
        // the system cannot resolve it. The error must then differ from the one for a wrong file.
        if (refused.filename() == "FiveM.exe" && refused.parent_path().filename() == "..") {
            EXPECT_NE(found.error().message(), invalid)
                << "a folder that cannot be resolved is the system's error";
        } else {
            EXPECT_EQ(found.error().message(), invalid);
        }
    }
}

// The application folder is "FiveM.app" inside the installation, or the installation itself if it
// has that name or holds one of the marker files.
TEST(ApplicationFolder, IsFoundInsideTheInstallation) {
    TempDir dir;
    const fs::path with_app = dir.path() / "with_app";
    fs::create_directories(with_app / "FiveM.app");
    // The upper-case ending shows that the folder's name is compared without regard to letter
    // case.
    const fs::path is_app = dir.path() / "x" / "FiveM.APP";
    fs::create_directories(is_app);
    const fs::path core_rt = dir.path() / "core_rt";
    // The marker files are empty: their presence is enough here, their content is not checked at
    // this step.
    write_file(core_rt / "CoreRT.dll", "");
    const fs::path ini = dir.path() / "ini";
    write_file(ini / "CitizenFX.ini", "");
    const fs::path incomplete = dir.path() / "incomplete";
    fs::create_directories(incomplete);
    const fs::path app_file = dir.path() / "app_file";
    // A file in place of the folder must give an error and not be treated as if "FiveM.app" were
    // absent.
    write_file(app_file / "FiveM.app", "");
    const fs::path app_link = dir.path() / "app_link";
    fs::create_directories(app_link);
    const bool links = !test_support::links_unavailable();
    // The link leads to a real application folder in another installation. Following it would mean
    // editing settings outside the selected one.
    if (links) fs::create_directory_symlink(with_app / "FiveM.app", app_link / "FiveM.app");

    const struct {
        const char* name;
        fs::path install_dir;
        // Decides which outcome is expected: with a value the call must return this folder,
        // without one it must fail with the message below.
        std::optional<fs::path> app_dir;
        const char* message;
    } cases[] = {
        {"FiveM.app inside", with_app, with_app / "FiveM.app", nullptr},
        {"installation is FiveM.app", is_app, is_app, nullptr},
        {"CoreRT.dll marks the installation", core_rt, core_rt, nullptr},
        {"CitizenFX.ini marks the installation", ini, ini, nullptr},
        {"no marker", incomplete, std::nullopt,
         "FiveM setup is incomplete. Complete the FiveM installation before playing."},
        {"FiveM.app is a file", app_file, std::nullopt,
         "FiveM configuration is outside the selected installation"},
        {"FiveM.app is a link", app_link, std::nullopt,
         "FiveM configuration is outside the selected installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case depends on links, so the others still run where the system cannot make
        // them.
        if (c.install_dir == app_link && !links) continue;
        const auto app_dir = fivem::resolve_app_dir(c.install_dir);
        if (c.app_dir) {
            ASSERT_TRUE(app_dir.has_value()) << app_dir.error().full_text();
            EXPECT_EQ(*app_dir, *c.app_dir);
        } else {
            ASSERT_FALSE(app_dir.has_value());
            EXPECT_EQ(app_dir.error().message(), c.message);
        }
    }
}

// The first argument is the path, the second the folder. A plain prefix comparison would accept
// "/a/bc" for "/a/b"; a folder does count as within itself.
TEST(PathContainment, ComparesWholeComponents) {
    EXPECT_TRUE(fivem::path_is_within("/a/b/c", "/a/b"));
    EXPECT_TRUE(fivem::path_is_within("/a/b", "/a/b"));
    EXPECT_FALSE(fivem::path_is_within("/a/bc", "/a/b"));
    EXPECT_FALSE(fivem::path_is_within("/a", "/a/b"));
}

// The caller states the kind it expects. Links are refused even when their target has that kind,
// and so is a plain entry of the other kind.
TEST(OpenWithoutLinks, RefusesLinksAndTheWrongKind) {
    if (const auto why = test_support::links_unavailable()) GTEST_SKIP() << *why;
    TempDir dir;
    write_file(dir.path() / "file", "x");
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink(dir.path() / "file", dir.path() / "file_link");
    fs::create_directory_symlink(dir.path() / "folder", dir.path() / "folder_link");
    using platform::OpenAs;
    EXPECT_TRUE(fivem::open_without_links(dir.path() / "file", OpenAs::file).has_value());
    EXPECT_TRUE(fivem::open_without_links(dir.path() / "folder", OpenAs::directory).has_value());
    const struct {
        const char* name;
        OpenAs kind;
    } refused[] = {{"file_link", OpenAs::file},
                   {"folder_link", OpenAs::directory},
                   {"folder", OpenAs::file},
                   {"file", OpenAs::directory}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto opened = fivem::open_without_links(dir.path() / c.name, c.kind);
        ASSERT_FALSE(opened.has_value());
        // Links and wrong kinds share invalid_input, while a missing entry gives not_found.
        // Callers can thus tell "absent" from "present but unacceptable".
        EXPECT_EQ(opened.error().kind, platform::ErrorKind::invalid_input);
        EXPECT_EQ(opened.error().error.message(), "Linked or invalid path");
    }
    const auto missing = fivem::open_without_links(dir.path() / "missing", OpenAs::file);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
}

// The default shape is a valid 64-bit DLL and each case changes it in a few fields. Most sit right
// at a limit: 96 sections pass and 97 fail, an optional header of 96 bytes passes for 32-bit and
// 95 fails, and a 64-bit one fails at 111.
TEST(RequiredFiles, DllHeadersAreChecked) {
    const struct {
        const char* name;
        DllShape shape;
        bool valid;
    } cases[] = {
        {"64-bit DLL", {}, true},
        {"32-bit DLL", {.magic = 0x10B, .optional_size = 96}, true},
        {"32-bit optional header too short", {.magic = 0x10B, .optional_size = 95}, false},
        {"64-bit optional header too short", {.optional_size = 111}, false},
        {"unknown magic", {.magic = 0x107}, false},
        {"EXE, not DLL", {.characteristics = 0x0022}, false},
        {"DLL bit without executable bit", {.characteristics = 0x2000}, false},
        {"no sections", {.sections = 0}, false},
        {"97 sections", {.sections = 97}, false},
        {"96 sections", {.sections = 96}, true},
        {"e_lfanew 63", {.e_lfanew = 63}, false},
        {"e_lfanew 1048577", {.e_lfanew = 1'048'577}, false},
        {"wrong signature", {.signature = std::string("PE\0\1", 4)}, false},
        {"one byte short of the section table", {.size_change = -1}, false},
        {"exactly the section table", {.size_change = 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Provides a complete installation, so the replaced "adhesive.dll" is the only possible
        // cause of an error.
        FakeInstall install(dir.path());
        write_file(install.app / "adhesive.dll", dll_image(c.shape));
        const auto checked = fivem::check_required_files(install.app);
        if (c.valid) {
            EXPECT_TRUE(checked.has_value()) << checked.error().full_text();
        } else {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().message(),
                      "Required FiveM file is invalid or unreadable: adhesive.dll");
        }
    }
}

TEST(RequiredFiles, MissingLinkedAndShortFilesHaveTheirMessages) {
    TempDir dir;
    FakeInstall install(dir.path());
    // Runs the check anew on each call, so each message reflects the files as they are at that
    // moment.
    const auto message = [&] { return fivem::check_required_files(install.app).error().message(); };
    fs::remove(install.app / "nui-core.dll");
    EXPECT_EQ(message(), "Required FiveM file is missing: nui-core.dll");
    // "nui-core.dll" is still missing at this point, yet the error now names this file: it is
    // checked earlier, and only the first problem is reported.
    write_file(install.app / "rage-scripting-five.dll", "MZ");
    EXPECT_EQ(message(), "Required FiveM file is invalid or unreadable: rage-scripting-five.dll");
    if (test_support::links_unavailable()) return;
    // The link's target is a valid DLL, so the refusal can only come from the link itself.
    write_file(dir.path() / "elsewhere.dll", dll_image());
    fs::remove(install.app / "rage-scripting-five.dll");
    fs::create_symlink(dir.path() / "elsewhere.dll", install.app / "rage-scripting-five.dll");
    EXPECT_EQ(message(), "Required FiveM file is invalid or unreadable: rage-scripting-five.dll");
}

// An archive needs 16 bytes of header, 16 for each entry and the length of its names: 2 entries
// and 10 bytes of names make 16 + 32 + 10 = 58, so 57 bytes are damaged and more than needed is
// fine. Zero entries also count as damage. Files that do not start like an archive are not
// reported, whatever their ending.
TEST(ModScan, ReportsTheFirstDamagedArchiveOnly) {
    // With both counts at 0xFFFFFFFF the archive would need 73,014,444,031 bytes but has 64. For
    // ".rpf", std::filesystem sees a name without an extension, so the ending must be compared on
    // the name itself.
    const struct {
        const char* name;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"fine.rpf", rpf_archive(2, 10, 16 + 32 + 10), false},
        {"fine-longer.RPF", rpf_archive(1, 0, 100), false},
        {"one-byte-short.rpf", rpf_archive(2, 10, 16 + 32 + 9), true},
        {"no-entries.rpf", rpf_archive(0, 0, 64), true},
        {"ten-bytes.rpf", rpf_archive(1, 0, 10), true},
        {"OTHER.RPF", "not an archive at all", false},
        {"tiny.rpf", "7F", false},
        {"huge-counts.rpf", rpf_archive(0xFFFFFFFF, 0xFFFFFFFF, 64), true},
        {".rpf", rpf_archive(0, 0, 16), true},
        {"x.Rpf", rpf_archive(0, 0, 16), true},
        {"rpf", rpf_archive(0, 0, 16), false},
        // Windows drops the dots that end a file name: the file would be "x.rpf".
        {"x.rpf.", rpf_archive(0, 0, 16), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (std::string_view(c.name).ends_with(".")) continue;
#endif
        // A new folder for each case keeps an earlier damaged file from being reported in a later
        // one.
        TempDir dir;
        write_file(dir.path() / "mods" / c.name, c.bytes);
        const auto damaged = fivem::scan_mods(dir.path());
        if (c.damaged) {
            EXPECT_EQ(damaged, std::optional<std::string>(c.name));
        } else {
            EXPECT_EQ(damaged, std::nullopt);
        }
    }
}

// Every archive here has damaged content, so a result of nullopt proves that none was examined.
// The one in "sub" shows that the scan does not go down into folders.
TEST(ModScan, SkipsLinksFoldersAndOtherExtensions) {
    TempDir dir;
    TempDir outside;
    write_file(outside.path() / "bad.rpf", rpf_archive(0, 0, 16));
    fs::create_directories(dir.path() / "mods" / "folder.rpf");
    write_file(dir.path() / "mods" / "bad.rpf.bak", rpf_archive(0, 0, 16));
    write_file(dir.path() / "mods" / "sub" / "bad.rpf", rpf_archive(0, 0, 16));
    EXPECT_EQ(fivem::scan_mods(dir.path()), std::nullopt);
    if (test_support::links_unavailable()) return;

    fs::create_symlink(outside.path() / "bad.rpf", dir.path() / "mods" / "link.rpf");
    EXPECT_EQ(fivem::scan_mods(dir.path()), std::nullopt) << "a linked archive is not scanned";

    // Here the "mods" folder itself is the link, while the file inside it is a regular one.
    TempDir linked;
    fs::create_directory_symlink(outside.path(), linked.path() / "mods");
    EXPECT_EQ(fivem::scan_mods(linked.path()), std::nullopt) << "a linked mods folder is not scanned";
}

// U+202E reverses the direction of the text after it, so a shown name could pretend to have
// another ending. It is replaced one for one by U+FFFD.
TEST(ModScan, NamesAreSanitizedAndCut) {
    TempDir dir;
    const std::string name = "evil\u202Egpj.rpf";
    write_file(dir.path() / "mods" / core::path_from_utf8(name), rpf_archive(0, 0, 16));
    EXPECT_EQ(fivem::scan_mods(dir.path()), std::optional<std::string>("evil\uFFFDgpj.rpf"));

    TempDir long_dir;
    // The name has 146 + 4 = 150 characters and is reported as its first 100, without the ending.
    // The ending must therefore be tested on the full name, before the cut.
    const std::string long_name = std::string(146, 'a') + ".rpf";
    write_file(long_dir.path() / "mods" / long_name, rpf_archive(0, 0, 16));
    EXPECT_EQ(fivem::scan_mods(long_dir.path()), std::optional<std::string>(std::string(100, 'a')));
}

// Two limits keep a launch from being held up by a large folder: the number of entries and the
// time. Reaching either gives nullopt, the same answer as finding no damage.
TEST(ModScan, StopsAfter512EntriesAndAtTheDeadline) {
    TempDir dir;
    const fs::path mods = dir.path() / "mods";
    // 600 intact archives of 32 bytes each, which is just the header and one entry.
    for (int i = 0; i < 600; ++i)
        write_file(mods / ("m" + std::to_string(i) + ".rpf"), rpf_archive(1, 0, 32));
    // The listing order is the system's: rewriting contents keeps it, so damage goes where the order says.
    std::vector<fs::path> order;
    for (const auto& entry : fs::directory_iterator(mods))
        order.push_back(entry.path());
    ASSERT_EQ(order.size(), 600u);
    // Damages the entries at index 512 to 599, all of them past the limit.
    for (std::size_t i = fivem::max_mod_entries; i < order.size(); ++i)
        write_file(order[i], rpf_archive(0, 0, 16));
    // Time enough for 512 files however slow the system opens them (Wine takes more than the second
    // a player's launch allows).
    const auto ample = std::chrono::minutes(1);
    EXPECT_EQ(fivem::scan_mods(dir.path(), ample), std::nullopt) << "damage after the 512th entry is not seen";

    // Index 511 is the 512th entry and the last one the scan still looks at.
    write_file(order[fivem::max_mod_entries - 1], rpf_archive(0, 0, 16));
    EXPECT_EQ(fivem::scan_mods(dir.path(), ample), order[fivem::max_mod_entries - 1].filename().string());
    // The damage found a moment ago is still there; only the time limit of zero keeps it from
    // being seen.
    EXPECT_EQ(fivem::scan_mods(dir.path(), std::chrono::seconds(0)), std::nullopt)
        << "the deadline has passed";
}

// Counts characters, not bytes. U+0085 takes two bytes in UTF-8 but gives one U+FFFD, and three
// characters of three bytes each with a limit of 2 leave two whole characters. U+2065, just below
// the replaced isolates, stays.
TEST(DisplayText, SanitizeReplacesControlAndBidiCharacters) {
    const struct {
        const char* name;
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"plain", "Mod.rpf", 100, "Mod.rpf"},
        {"controls", std::string("a\x01\x1f\x7f", 4) + "\xC2\x85" + "b", 100, "a\uFFFD\uFFFD\uFFFD\uFFFDb"},
        {"isolates", "\u2066x\u2069\u2065", 100, "\uFFFDx\uFFFD\u2065"},
        {"cut counts scalars", "\u65e5\u672c\u8a9e", 2, "\u65e5\u672c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fivem::sanitize_and_truncate(c.text, c.max), c.expected);
    }
}

// Two leading separators alone do not decide: "\\\\?\\" also begins local verbatim paths such as
// the one on drive C, and only its "UNC" form names a server. Forward slashes count like
// backslashes.
TEST(DisplayText, NetworkPathsAreRecognised) {
    EXPECT_TRUE(fivem::is_network_path("\\\\server\\share\\mods"));
    EXPECT_TRUE(fivem::is_network_path("\\\\?\\UNC\\server\\share\\mods"));
    EXPECT_TRUE(fivem::is_network_path("//server/share/mods"));
    EXPECT_FALSE(fivem::is_network_path("\\\\?\\C:\\FiveM\\mods"));
    EXPECT_FALSE(fivem::is_network_path("C:\\FiveM\\mods"));
    EXPECT_FALSE(fivem::is_network_path("/home/user/FiveM/mods"));
}

}  // namespace
