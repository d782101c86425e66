/*
 * Tests the configuration, start and commentary file functions on real files, each test in its own
 * folder. FilesTest makes a fresh temporary folder in SetUp and removes it in TearDown; cases
 * build their files there with Spill and read results back with Slurp and Entries. Parameterised
 * suites hold the tables of inputs: error messages, failed reads and writes, permission cases,
 * first lines of a start file and commentary names. Cases that need a resource limit or another
 * user run the write in a forked child through ReportFromChild, which passes a status string back
 * over a pipe, so the limit or the switch to the user nobody never touches the test process.
 */
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordKit.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/OutputTargets.h"

namespace fs = std::filesystem;

namespace {

// Expected message for any file shorter than one 3912-byte record, whether it is empty or one byte
// short.
const char* const ReadBeyondEnd = "Read beyond end of file";

// Reads the whole file as raw bytes; if the file cannot be opened the stream fails and the
// iterator range is empty, so the result is "".
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates or creates the file and writes the bytes exactly as given, with no newline
// translation.
void Spill(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns a record image into a std::string so gtest can compare it with Slurp output and print both
// sides on a mismatch.
std::string AsString(const RecordBytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Byte i is (7i + 3) mod 256, e.g. 3, 10, 17, and for i = 37 it is 262 mod 256 = 6; because 7 is
// odd the bytes run through all 256 values before repeating, so no prefix looks like the all-zero
// record.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}

// Runs work in a child process and gives back what it reported, or "child failed". With
// asUnprivileged, a child that runs as root first becomes the user nobody, so that file permissions
// hold for it as they do for a user: the tests run as root in CI and as a user elsewhere.
std::string ReportFromChild(const std::function<std::string()>& work, bool asUnprivileged = false) {
    // The user nobody is looked up before the fork; without a passwd entry the ids fall back to
    // 65534, the same fallback GiveToUnprivileged uses, so the two always agree.
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    // In the child, the read end is closed first; the privileges go in the order groups, gid, uid,
    // because after setuid to nobody the process can no longer change its groups; any failure
    // exits with 2, which the parent sees as "child failed".
    if (child == 0) {
        close(pipeFds[0]);
        if (asUnprivileged && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        }
        // _exit, not exit, so the child skips atexit handlers and leaves stdio buffers it shares
        // with the parent unflushed; an incomplete write of the report exits with 1.
        const std::string report = work();
        const ssize_t n = write(pipeFds[1], report.data(), report.size());
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // The parent must close its write end, or read would never see end of file and the loop below
    // would block after the child exits.
    close(pipeFds[1]);
    std::string report;
    char buf[256];
    // The report may arrive in several chunks of up to 256 bytes; the loop ends at end of file or
    // on a read error.
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int wstatus = 0;
    // A child killed by a signal, such as SIGXFSZ, or ending with any non-zero status replaces
    // whatever it sent, so a partial report never passes for a result.
    if (waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        return "child failed";
    return report;
}

// Hands a file or folder to the user that ReportFromChild's unprivileged work runs as.
void GiveToUnprivileged(const fs::path& p) {
    // Without root rights the running user already owns what it made, and a chown to nobody would
    // fail, so nothing is done.
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    // An ASSERT in a void helper returns only from this helper; the calling test goes on, with the
    // failure recorded.
    ASSERT_EQ(chown(p.c_str(), nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534), 0);
}

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place and makes the folder with mode 0700, so the
        // filled-in buffer becomes the test folder's path.
        std::string tmpl = (fs::temp_directory_path() / "kinetarium-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a removal failure from throwing out of TearDown;
        // WritePermissions resets its folder's mode before it gets here.
        fs::remove_all(dir, ec);
    }
    std::string At(const std::string& name) const { return (dir / name).string(); }
    // Top-level names only, not recursive; tests compare them before and after a write to see that
    // no temporary file or other entry stayed behind.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
    fs::path dir;
};

// ---------------------------------------------------------------- error messages

struct ErrnoCase {
    int number;
    const char* message;
};

class FileErrorMessages : public ::testing::TestWithParam<ErrnoCase> {};

// Known errno values map to fixed texts, and several values share one text; the others come out as
// "I/O error " plus the number, so EIO and EFBIG give 5 and 27 on Linux.
TEST_P(FileErrorMessages, NamesThePlatformMessage) {
    EXPECT_EQ(FileErrorMessage(GetParam().number), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileErrorMessages,
    ::testing::Values(ErrnoCase{ENOENT, "File not found"}, ErrnoCase{ENOTDIR, "Invalid filename"},
                      ErrnoCase{ENAMETOOLONG, "Invalid filename"}, ErrnoCase{EINVAL, "Invalid filename"},
                      ErrnoCase{ELOOP, "Invalid filename"}, ErrnoCase{EMFILE, "Too many open files"},
                      ErrnoCase{ENFILE, "Too many open files"}, ErrnoCase{EACCES, "File access denied"},
                      ErrnoCase{EPERM, "File access denied"}, ErrnoCase{EROFS, "File access denied"},
                      ErrnoCase{EISDIR, "File access denied"}, ErrnoCase{ETXTBSY, "File access denied"},
                      ErrnoCase{ENOSPC, "Disk full"}, ErrnoCase{EDQUOT, "Disk full"},
                      ErrnoCase{EIO, "I/O error 5"}, ErrnoCase{EFBIG, "I/O error 27"}));

// ---------------------------------------------------------------- reading a configuration

using ReadConfig = FilesTest;

// An all-zero 3912-byte file is a valid record, and loading it must zero the flags, the globals
// and every per-slot array, each value compared with kit::SameBits against 0.0L.
TEST_F(ReadConfig, ZeroRecordLoadsAsEmptyConfiguration) {
    Spill(At("zero.miv"), std::string(3912, '\0'));
    SimState sim = kit::BusyState();
    ASSERT_TRUE(ReadConfigFile(sim, At("zero.miv")).Ok());
    LoadFromRecord(sim);
    EXPECT_EQ(sim.AnnOn, 0);
    EXPECT_TRUE(kit::SameBits(sim.Dt, 0.0L));
    EXPECT_TRUE(kit::SameBits(sim.AnnDistance, 0.0L));
    for (int k = 1; k <= MaxSlots; ++k) {
        EXPECT_EQ(sim.Gravon[k], 0);
        // Member pointers cover every per-slot array, the New and View ones included, so one loop
        // checks them all for each slot.
        for (auto f : {&SimState::A, &SimState::B, &SimState::X, &SimState::Y, &SimState::Z, &SimState::V,
                       &SimState::U, &SimState::W, &SimState::XNew, &SimState::YNew, &SimState::ZNew,
                       &SimState::VNew, &SimState::UNew, &SimState::WNew, &SimState::ViewX, &SimState::ViewY,
                       &SimState::ViewZ})
            EXPECT_TRUE(kit::SameBits((sim.*f)[k], 0.0L)) << "slot " << k;
    }
}

class ReadConfigSizes : public FilesTest, public ::testing::WithParamInterface<std::size_t> {};

// Only the first record counts, whatever follows it.
TEST_P(ReadConfigSizes, ReadsTheFirstRecordOnly) {
    // The sizes are exactly one record, one byte more and several records' worth; in each case
    // only the first 3912 bytes end up in FileRec.
    const std::string content = Pattern(GetParam());
    Spill(At("c.miv"), content);
    SimState sim;
    std::int64_t fileBytes = 0;
    ASSERT_TRUE(ReadConfigFile(sim, At("c.miv"), &fileBytes).Ok());
    // Encoding the buffer that was read must give back the file's first 3912 bytes, whatever
    // followed them.
    EXPECT_EQ(AsString(EncodeRecord(sim.FileRec)), content.substr(0, 3912));
    // The caller learns how much was left unread.
    EXPECT_EQ(fileBytes, static_cast<std::int64_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadConfigSizes, ::testing::Values(3912u, 3913u, 20000u));

struct BadRead {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // makes the case in the folder, gives the path
    FileStatus::Failure failure;
    const char* message;
};

class ReadConfigFailures : public FilesTest, public ::testing::WithParamInterface<BadRead> {};

TEST_P(ReadConfigFailures, ReportsAndChangesNothing) {
    // FileRec is filled from a known image before the call, so any partial overwrite by a failed
    // read shows up as a difference from AwkwardRecordImage(5).
    const BadRead& c = GetParam();
    const std::string path = c.make(dir);
    SimState sim = kit::BusyState();
    sim.FileRec = DecodeRecord(kit::AwkwardRecordImage(5));
    const SimState before = sim;

    // Both the kind of failure (Open or Read) and the exact message are checked; after that, the
    // record buffer and the whole table must be as they were before.
    const FileStatus status = ReadConfigFile(sim, path);
    EXPECT_EQ(status.failure, c.failure);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(EncodeRecord(sim.FileRec), kit::AwkwardRecordImage(5));
    EXPECT_TRUE(kit::SameTable(sim, before));
}

// Each case builds its own path in the test folder, and the last lambda turns the case's name into
// the test name; an empty name and a path through a missing folder or a plain file all give
// "Invalid filename".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadConfigFailures,
    ::testing::Values(
        BadRead{"Empty", [](const fs::path& d) { Spill(d / "e.miv", ""); return (d / "e.miv").string(); },
                FileStatus::Failure::Read, ReadBeyondEnd},
        BadRead{"OneByteShort",
                [](const fs::path& d) { Spill(d / "s.miv", Pattern(3911)); return (d / "s.miv").string(); },
                FileStatus::Failure::Read, ReadBeyondEnd},
        BadRead{"Missing", [](const fs::path& d) { return (d / "nothing.miv").string(); },
                FileStatus::Failure::Open, "File not found"},
        BadRead{"MissingFolder", [](const fs::path& d) { return (d / "no" / "where.miv").string(); },
                FileStatus::Failure::Open, "Invalid filename"},
        BadRead{"FileAsFolder",
                [](const fs::path& d) { Spill(d / "plain", "x"); return (d / "plain" / "c.miv").string(); },
                FileStatus::Failure::Open, "Invalid filename"},
        BadRead{"Directory",
                [](const fs::path& d) { fs::create_directory(d / "d.miv"); return (d / "d.miv").string(); },
                FileStatus::Failure::Open, "File access denied"},
        // A pipe would block the program for ever if it were opened and read.
        BadRead{"Pipe",
                [](const fs::path& d) { mkfifo((d / "p.miv").c_str(), 0600); return (d / "p.miv").string(); },
                FileStatus::Failure::Open, "File access denied"},
        BadRead{"EmptyName", [](const fs::path&) { return std::string(); }, FileStatus::Failure::Open,
                "Invalid filename"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- writing a configuration

using WriteConfig = FilesTest;

// A file written from a state and read back restores every value, live slot or not, bit for
// bit, flag bytes other than 0 and 1 and the reserved bytes included.
TEST_F(WriteConfig, FileRoundTripIsByteIdentical) {
    // Read puts the image into FileRec, LoadFromRecord spreads it into the table, and
    // WriteConfigFile snapshots the table back; the written file must be the input image byte for
    // byte.
    const RecordBytes image = kit::AwkwardRecordImage(11);
    Spill(At("in.miv"), AsString(image));
    SimState sim = kit::BusyState();
    ASSERT_TRUE(ReadConfigFile(sim, At("in.miv")).Ok());
    LoadFromRecord(sim);
    ASSERT_TRUE(WriteConfigFile(sim, At("out.miv")).Ok());
    EXPECT_EQ(Slurp(At("out.miv")), AsString(image));

    SimState again = kit::BusyState();
    ASSERT_TRUE(ReadConfigFile(again, At("out.miv")).Ok());
    LoadFromRecord(again);
    // The two states were read from different paths, so the name is copied across before comparing
    // the whole table.
    again.ConfigName = sim.ConfigName;
    EXPECT_TRUE(kit::SameTable(again, sim));
}

// A 10000-byte file shrinks to exactly one record, so nothing from the old tail may remain, and no
// temporary file is left in the folder.
TEST_F(WriteConfig, ReplacesALongerFileWithOneRecordOfTheState) {
    Spill(At("c.miv"), Pattern(10000));
    SimState sim = kit::BusyState();
    ASSERT_TRUE(WriteConfigFile(sim, At("c.miv")).Ok());
    const std::string written = Slurp(At("c.miv"));
    ASSERT_EQ(written.size(), 3912u);
    EXPECT_EQ(written, AsString(EncodeRecord(sim.FileRec)));
    EXPECT_TRUE(kit::SameBits(sim.FileRec.W[48], sim.W[48]));  // the buffer holds the snapshot
    EXPECT_EQ(Entries(), std::set<std::string>{"c.miv"});
}

// The 0640 set on the old file must survive the save, which would not happen if the new file
// simply took the mode given by the umask.
TEST_F(WriteConfig, KeepsTheModeOfAnExistingFile) {
    Spill(At("c.miv"), "old");
    ASSERT_EQ(chmod(At("c.miv").c_str(), 0640), 0);
    SimState sim = kit::BusyState();
    ASSERT_TRUE(WriteConfigFile(sim, At("c.miv")).Ok());
    struct stat st {};
    ASSERT_EQ(stat(At("c.miv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriteConfig, NewFileGetsTheUsualModeForTheUmask) {
    // With umask 027 a new file gets 0666 & ~027 = 0640; the old umask is put back before any
    // assertion, so a failing assertion cannot leave the umask changed for later tests.
    const mode_t old = umask(027);
    SimState sim = kit::BusyState();
    const FileStatus status = WriteConfigFile(sim, At("new.miv"));
    umask(old);
    ASSERT_TRUE(status.Ok());
    struct stat st {};
    ASSERT_EQ(stat(At("new.miv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The link must still be a link after the save and the record must land in its target; Entries
// checks only the top level, where just the link and the folder may remain.
TEST_F(WriteConfig, WritesThroughASymlink) {
    fs::create_directory(dir / "real");
    Spill(dir / "real" / "c.miv", "old");
    fs::create_symlink("real/c.miv", dir / "link.miv");
    SimState sim = kit::BusyState();
    ASSERT_TRUE(WriteConfigFile(sim, At("link.miv")).Ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.miv"));
    EXPECT_EQ(Slurp(dir / "real" / "c.miv"), AsString(EncodeRecord(sim.FileRec)));
    EXPECT_EQ(Entries(), (std::set<std::string>{"link.miv", "real"}));
}

struct BadWrite {
    const char* name;
    std::function<std::string(const fs::path&)> make;
    const char* message;
};

class WriteConfigFailures : public FilesTest, public ::testing::WithParamInterface<BadWrite> {};

// A write that cannot be done leaves whatever was there and no temporary file behind.
TEST_P(WriteConfigFailures, ReportsAndLeavesTheFolderAsItWas) {
    // The path is made before the entries are listed, so the listing includes whatever the case
    // itself created.
    const std::string path = GetParam().make(dir);
    const auto entriesBefore = Entries();
    SimState sim = kit::BusyState();
    const FileStatus status = WriteConfigFile(sim, path);
    EXPECT_FALSE(status.Ok());
    EXPECT_EQ(status.message, GetParam().message);
    EXPECT_EQ(Entries(), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteConfigFailures,
    ::testing::Values(
        BadWrite{"DirectoryInTheWay",
                 [](const fs::path& d) {
                     fs::create_directory(d / "c.miv");
                     Spill(d / "c.miv" / "inside", "keep");
                     return (d / "c.miv").string();
                 },
                 "File access denied"},
        BadWrite{"MissingFolder", [](const fs::path& d) { return (d / "no" / "c.miv").string(); },
                 "Invalid filename"},
        BadWrite{"FileAsFolder",
                 [](const fs::path& d) { Spill(d / "plain", "x"); return (d / "plain" / "c.miv").string(); },
                 "Invalid filename"},
        BadWrite{"SymlinkLoop",
                 [](const fs::path& d) {
                     fs::create_symlink("b.miv", d / "a.miv");
                     fs::create_symlink("a.miv", d / "b.miv");
                     return (d / "a.miv").string();
                 },
                 "Invalid filename"},
        BadWrite{"EmptyName", [](const fs::path&) { return std::string(); }, "Invalid filename"}),
    [](const auto& info) { return std::string(info.param.name); });

// Beyond the message, the directory that stands where the file should go and the file inside it
// both survive the refused write.
TEST_F(WriteConfig, DirectoryInTheWayIsLeftUntouched) {
    fs::create_directory(dir / "c.miv");
    Spill(dir / "c.miv" / "inside", "keep");
    SimState sim = kit::BusyState();
    EXPECT_FALSE(WriteConfigFile(sim, At("c.miv")).Ok());
    ASSERT_TRUE(fs::is_directory(dir / "c.miv"));
    EXPECT_EQ(Slurp(dir / "c.miv" / "inside"), "keep");
}

// The file size limit makes the write fail half way, as a full disk would.
TEST_F(WriteConfig, WriteFailingMidwayKeepsTheOldFile) {
    // A 1000-byte limit is below the 3912-byte record, so the write stops part way; SIGXFSZ is
    // ignored so that the write fails with EFBIG instead of the signal killing the child, and
    // doing this in the child keeps the limit out of the test process.
    const std::string old = "the previous configuration";
    Spill(At("c.miv"), old);
    const std::string report = ReportFromChild([this] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        SimState sim = kit::BusyState();
        const FileStatus status = WriteConfigFile(sim, At("c.miv"));
        return status.Ok() ? std::string("ok") : status.message;
    });

    EXPECT_EQ(report, "I/O error " + std::to_string(EFBIG));
    EXPECT_EQ(Slurp(At("c.miv")), old);
    EXPECT_EQ(Entries(), std::set<std::string>{"c.miv"});
}

// Saving gives a new file: a second hard link to the old one keeps the old content.
TEST_F(WriteConfig, SavedFileIsANewFileThatHardLinksDoNotFollow) {
    // Checked on WriteFileSafely directly with plain text; because the saved file is a new file,
    // the second name still refers to the old content.
    Spill(At("c.miv"), "old");
    fs::create_hard_link(dir / "c.miv", dir / "other-name.miv");
    ASSERT_TRUE(WriteFileSafely(At("c.miv"), "new").Ok());
    EXPECT_EQ(Slurp(At("c.miv")), "new");
    EXPECT_EQ(Slurp(At("other-name.miv")), "old");
}

struct PermissionCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;         // 0: there is no file before the write
    bool ofAnotherUser;      // folder and file belong to root (when the tests run as root)
    const char* message;     // "" when the write succeeds
    std::optional<bool> inPlace;  // whether a written file keeps its inode, where that is known
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.name; }

class WritePermissions : public FilesTest, public ::testing::WithParamInterface<PermissionCase> {};

// Written by a user without root rights: what the user may not write is refused, a writable file
// is saved whatever the folder allows, and its permission bits stay.
TEST_P(WritePermissions, FollowTheRightsOfTheUser) {
    const PermissionCase& c = GetParam();
    // mkdtemp made the test folder 0700; 0711 lets nobody pass through it to the inner folder
    // without being able to list it.
    ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
    const fs::path folder = dir / "folder";
    const fs::path file = folder / "c.miv";
    fs::create_directory(folder);
    // The file is made and given its mode before the folder's own mode is set, because that mode
    // may be 0555, which would refuse a new entry.
    if (c.fileMode != 0) {
        Spill(file, "old content");
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        // With ofAnotherUser the file and folder stay with the running user, root under CI, so to
        // nobody they belong to someone else.
        if (!c.ofAnotherUser) GiveToUnprivileged(file);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    if (!c.ofAnotherUser) GiveToUnprivileged(folder);
    // The inode before the write, compared afterwards when the case says whether the file is
    // written in place.
    struct stat before {};
    if (c.fileMode != 0) {
        ASSERT_EQ(stat(file.c_str(), &before), 0);
    }

    // As root, the child turns into nobody first, so the permission bits apply to the write just
    // as they would for an ordinary user.
    const std::string report = ReportFromChild(
        [&] {
            const FileStatus status = WriteFileSafely(file.string(), "new content");
            return status.Ok() ? std::string("ok") : status.message;
        },
        true);

    const bool written = std::string(c.message).empty();
    EXPECT_EQ(report, written ? std::string("ok") : std::string(c.message));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
    // The only case with no earlier file is refused, so the folder must stay empty; anything left
    // in it would be a temporary file.
    if (c.fileMode == 0) {
        EXPECT_TRUE(left.empty());
    } else {
        EXPECT_EQ(left, std::set<std::string>{"c.miv"});  // no temporary file stays behind
        EXPECT_EQ(Slurp(file), written ? "new content" : "old content");
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        // The permission bits must be unchanged whether the file was saved or refused.
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        if (c.inPlace) {
            // true means the same inode (written in place), false means a new inode took the name;
            // with nullopt the inode is not checked.
            EXPECT_EQ(after.st_ino == before.st_ino, *c.inPlace);
        }
    }
    chmod(folder.c_str(), 0755);  // so that the folder can be removed by a user without root rights
}

// A read-only folder cannot take a new entry, so a writable file there is written in place
// (inPlace true); in a writable folder the file is replaced by a new one (false) and still keeps
// its 0600 or 0664.
INSTANTIATE_TEST_SUITE_P(
    Cases, WritePermissions,
    ::testing::Values(
        PermissionCase{"ReadOnlyFile", 0755, 0444, false, "File access denied", std::nullopt},
        PermissionCase{"ReadOnlyFileInReadOnlyFolder", 0555, 0444, false, "File access denied", std::nullopt},
        PermissionCase{"NewFileInReadOnlyFolder", 0555, 0, false, "File access denied", std::nullopt},
        PermissionCase{"WritableFileInReadOnlyFolder", 0555, 0644, false, "", true},
        PermissionCase{"PrivateFileInWritableFolder", 0755, 0600, false, "", false},
        PermissionCase{"GroupFileInWritableFolder", 0755, 0664, false, "", false},
        // A sticky folder refuses to replace another user's file, which is then written in place.
        PermissionCase{"OthersWritableFileInStickyFolder", 01777, 0666, true, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the start file

using StartFile = FilesTest;

// The file ends up holding only the configuration name, with no line break and nothing left of the
// longer old text: "D:\a\b.miv" is 10 bytes; StartName takes the name as well.
TEST_F(StartFile, HoldsExactlyTheNameWithoutLineBreak) {
    Spill(At("Start.048"), "C:\\a much longer name that was there before.miv\r\n");
    SimState sim;
    sim.ConfigName = "D:\\a\\b.miv";
    ASSERT_TRUE(WriteStartFile(sim, At("Start.048")).Ok());
    EXPECT_EQ(sim.StartName, "D:\\a\\b.miv");
    const std::string content = Slurp(At("Start.048"));
    EXPECT_EQ(content.size(), 10u);
    EXPECT_EQ(content, "D:\\a\\b.miv");
}

// A missing folder is reported as "Invalid filename", not as "File not found".
TEST_F(StartFile, WriteIntoMissingFolderIsReported) {
    SimState sim;
    sim.ConfigName = "x.miv";
    const FileStatus status = WriteStartFile(sim, At("none/Start.048"));
    EXPECT_FALSE(status.Ok());
    EXPECT_EQ(status.message, "Invalid filename");
}

// A missing start file is an Open failure and leaves the caller's line as it was.
TEST_F(StartFile, MissingStartFileMeansNoStartFile) {
    std::string line = "unchanged";
    const FileStatus status = ReadStartFile(At("Start.048"), line);
    EXPECT_EQ(status.failure, FileStatus::Failure::Open);
    EXPECT_EQ(line, "unchanged");
}

struct FirstLineCase {
    const char* name;
    std::string content;
    std::string firstLine;
};

class StartFileFirstLine : public FilesTest, public ::testing::WithParamInterface<FirstLineCase> {};

// The line ends at the first LF, CR or CRLF; it replaces the caller's "stale" text even when the
// first line is empty.
TEST_P(StartFileFirstLine, TakesTheTextUpToTheFirstLineBreak) {
    Spill(At("Start.048"), GetParam().content);
    std::string line = "stale";
    ASSERT_TRUE(ReadStartFile(At("Start.048"), line).Ok());
    EXPECT_EQ(line, GetParam().firstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StartFileFirstLine,
    ::testing::Values(FirstLineCase{"Empty", "", ""}, FirstLineCase{"NoBreak", "/cfg/a.miv", "/cfg/a.miv"},
                      FirstLineCase{"LineFeed", "/cfg/a.miv\n/cfg/b.miv\n", "/cfg/a.miv"},
                      FirstLineCase{"CrLf", "D:\\a\\b.miv\r\nD:\\c.miv", "D:\\a\\b.miv"},
                      FirstLineCase{"LoneCr", "a.miv\rb.miv", "a.miv"},
                      FirstLineCase{"EmptyFirstLine", "\r\nb.miv", ""},
                      // Longer than one read: the break must be found past the first chunk.
                      FirstLineCase{"Long", std::string(1500, 'p') + "\nq", std::string(1500, 'p')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the commentary file

struct CommentCase {
    const char* name;
    std::string path;
    std::string expected;
};

class CommentNames : public ::testing::TestWithParam<CommentCase> {};

// Four letters are cut from the end, counted as UTF-8 letters rather than bytes, and ".txt" is
// added: "ZuvidoSpiral" (12 letters) becomes "ZuvidoSp.txt", "abcd" becomes ".txt", and a name
// shorter than four letters is kept whole, as with "abc.txt".
TEST_P(CommentNames, DropsTheLastFourCharacters) {
    EXPECT_EQ(CommentFileName(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommentNames,
    ::testing::Values(CommentCase{"DrivePath", "D:\\a\\b.miv", "D:\\a\\b.txt"},
                      CommentCase{"FigureTitle", "ZuvidoSpiral", "ZuvidoSp.txt"},
                      CommentCase{"UnixPath", "/home/u/cube.miv", "/home/u/cube.txt"},
                      CommentCase{"FourChars", "abcd", ".txt"}, CommentCase{"ThreeChars", "abc", "abc.txt"},
                      CommentCase{"OneChar", "a", "a.txt"}, CommentCase{"Empty", "", ".txt"},
                      // "Würfel.miv": the cut counts letters, not bytes.
                      CommentCase{"TwoByteLetterKept", "W\xC3\xBCrfel.miv", "W\xC3\xBCrfel.txt"},
                      // "кубик": the last four letters are eight bytes.
                      CommentCase{"CyrillicTail", "/k/\xD0\xBA\xD1\x83\xD0\xB1\xD0\xB8\xD0\xBA",
                                  "/k/\xD0\xBA.txt"},
                      // "x€€€€" and an emoji: three- and four-byte letters.
                      CommentCase{"EuroSigns", "x\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "x.txt"},
                      CommentCase{"Emoji", "ab\xF0\x9F\x98\x80.miv", "ab\xF0\x9F\x98\x80.txt"},
                      CommentCase{"ThreeMultiByteLetters", "\xD0\xBA\xD1\x83\xD0\xB1",
                                  "\xD0\xBA\xD1\x83\xD0\xB1.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

using CommentFile = FilesTest;

// Line breaks of either kind and a 5000-character run come back unchanged, and the whole text
// replaces the caller's "memo".
TEST_F(CommentFile, ReadsTheWholeTextAsItIs) {
    const std::string text = "first line\r\nsecond line\r\n" + std::string(5000, 'z') + "\nend";
    Spill(At("c.txt"), text);
    std::string content = "memo";
    ASSERT_TRUE(ReadTextFile(At("c.txt"), content).Ok());
    EXPECT_EQ(content, text);
}

// A missing commentary file is an Open failure, and the caller's text is left as it was.
TEST_F(CommentFile, MissingFileIsAnOpenFailureAndLeavesTheText) {
    std::string content = "memo";
    EXPECT_EQ(ReadTextFile(At("none.txt"), content).failure, FileStatus::Failure::Open);
    EXPECT_EQ(content, "memo");
}

}  // namespace

// ---------------------------------------------------------------- one file, two names

// Outputs are kept off the files the program holds by comparing files, not spellings.
TEST_F(FilesTest, SameFileComparesFilesNotSpellings) {
    // Sets up every way of naming one file twice: a symlink, a path through a symlinked folder, a
    // hard link, and a ".." step.
    Spill(At("a.miv"), "a");
    Spill(At("b.miv"), "b");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "a.miv", dir / "link.miv");
    fs::create_symlink("sub", dir / "folderLink");
    fs::create_hard_link(dir / "a.miv", dir / "hard.miv");
    // Each case gives two paths and whether they name the same file; a path through folderLink to
    // a file that does not exist yet still counts as the same file as the path through sub.
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {At("a.miv"), At("a.miv"), true},
        {At("a.miv"), At("sub/../a.miv"), true},
        {At("a.miv"), At("link.miv"), true},
        {At("a.miv"), At("hard.miv"), true},
        {At("sub/new.miv"), At("folderLink/new.miv"), true},  // a file not made yet
        {At("a.miv"), At("b.miv"), false},
        {At("a.miv"), At("sub/a.miv"), false},
        {At("new.miv"), At("other.miv"), false},
    };
    // Each pair is tried in both orders, so SameFile must give the same answer either way round.
    for (const auto& c : cases) {
        EXPECT_EQ(SameFile(c.first, c.second), c.same) << c.first << " / " << c.second;
        EXPECT_EQ(SameFile(c.second, c.first), c.same) << c.second << " / " << c.first;
    }
}
