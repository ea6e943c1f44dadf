#include "platform/dbghelp/dump_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/procfs.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/crash/crashrecord.h"

namespace Platform {

namespace {

constexpr uint64_t kDumpPageSize = 4096;
// Writable areas larger than this are left out of a normal dump (heaps reserved by
// sanitizers and allocators reach terabytes); a full dump leaves out larger than kFullLimit.
constexpr uint64_t kNormalAreaLimit = 64ull << 20;
constexpr uint64_t kFullAreaLimit = 1ull << 30;
// Of a mapped ELF file a normal dump keeps its first page (the file and program headers).
constexpr uint64_t kElfHeadBytes = 4096;

struct ThreadState {
    pid_t tid;
    user_regs_struct regs;
    user_fpregs_struct fpregs;
    bool hasFp;
};

struct Mapping {
    uint64_t start, end, offset;
    bool read, write, exec;
    std::string path;
};

uint64_t AlignUp(uint64_t v)
{
    return (v + kDumpPageSize - 1) & ~(kDumpPageSize - 1);
}

bool ReadWholeFile(const char* path, std::string& out)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fd);
    return true;
}

std::vector<Mapping> ReadMappings(pid_t pid)
{
    std::vector<Mapping> out;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/maps", pid);
    std::string text;
    if (!ReadWholeFile(path, text))
        return out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        Mapping m = {};
        char perms[8] = {};
        unsigned long long start = 0, stop = 0, offset = 0, inode = 0;
        int nameAt = 0;
        if (sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %llu %n", &start, &stop, perms, &offset, &inode, &nameAt) < 5)
            continue;
        m.start = start;
        m.end = stop;
        m.offset = offset;
        m.read = perms[0] == 'r';
        m.write = perms[1] == 'w';
        m.exec = perms[2] == 'x';
        if (nameAt > 0 && static_cast<size_t>(nameAt) <= line.size())
            m.path = line.substr(static_cast<size_t>(nameAt));
        out.push_back(m);
    }
    return out;
}

void AddNote(std::string& notes, uint32_t type, const char* name, const void* data, size_t size)
{
    Elf64_Nhdr header;
    header.n_namesz = static_cast<Elf64_Word>(strlen(name) + 1);
    header.n_descsz = static_cast<Elf64_Word>(size);
    header.n_type = type;
    notes.append(reinterpret_cast<const char*>(&header), sizeof header);
    notes.append(name, header.n_namesz);
    notes.append((4 - header.n_namesz % 4) % 4, '\0');
    notes.append(static_cast<const char*>(data), size);
    notes.append((4 - size % 4) % 4, '\0');
}

bool WriteAll(int fd, const void* data, size_t size, uint64_t offset)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

void FromMachineContext(const ucontext_t& context, user_regs_struct& regs)
{
    const greg_t* g = context.uc_mcontext.gregs;
    regs.r8 = static_cast<unsigned long long>(g[REG_R8]);
    regs.r9 = static_cast<unsigned long long>(g[REG_R9]);
    regs.r10 = static_cast<unsigned long long>(g[REG_R10]);
    regs.r11 = static_cast<unsigned long long>(g[REG_R11]);
    regs.r12 = static_cast<unsigned long long>(g[REG_R12]);
    regs.r13 = static_cast<unsigned long long>(g[REG_R13]);
    regs.r14 = static_cast<unsigned long long>(g[REG_R14]);
    regs.r15 = static_cast<unsigned long long>(g[REG_R15]);
    regs.rdi = static_cast<unsigned long long>(g[REG_RDI]);
    regs.rsi = static_cast<unsigned long long>(g[REG_RSI]);
    regs.rbp = static_cast<unsigned long long>(g[REG_RBP]);
    regs.rbx = static_cast<unsigned long long>(g[REG_RBX]);
    regs.rdx = static_cast<unsigned long long>(g[REG_RDX]);
    regs.rax = static_cast<unsigned long long>(g[REG_RAX]);
    regs.rcx = static_cast<unsigned long long>(g[REG_RCX]);
    regs.rsp = static_cast<unsigned long long>(g[REG_RSP]);
    regs.rip = static_cast<unsigned long long>(g[REG_RIP]);
    regs.eflags = static_cast<unsigned long long>(g[REG_EFL]);
    regs.orig_rax = ~0ull;
}

} // namespace

struct DumpTarget {
    pid_t pid;
    std::vector<ThreadState> threads;
};

DumpTarget* AttachDumpTarget(uint32_t pid, int* error)
{
    DumpTarget* target = new DumpTarget;
    target->pid = static_cast<pid_t>(pid);
    char path[64];
    snprintf(path, sizeof path, "/proc/%u/task", pid);
    // Two passes catch threads started while the first ones were being stopped.
    for (int pass = 0; pass < 2; ++pass) {
        DIR* dir = opendir(path);
        if (!dir) {
            *error = errno == ENOENT ? ESRCH : errno;
            DetachDumpTarget(target);
            return nullptr;
        }
        while (dirent* entry = readdir(dir)) {
            pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
            if (tid <= 0)
                continue;
            bool known = false;
            for (const ThreadState& t : target->threads)
                known = known || t.tid == tid;
            if (known)
                continue;
            if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
                if (errno == ESRCH)
                    continue;
                *error = errno;
                closedir(dir);
                DetachDumpTarget(target);
                return nullptr;
            }
            ThreadState state = {};
            state.tid = tid;
            target->threads.push_back(state);
            if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
                continue;
            int status = 0;
            while (waitpid(tid, &status, __WALL) < 0 && errno == EINTR) {
            }
        }
        closedir(dir);
    }
    if (target->threads.empty()) {
        *error = ESRCH;
        delete target;
        return nullptr;
    }
    for (ThreadState& t : target->threads) {
        iovec io = {&t.regs, sizeof t.regs};
        ptrace(PTRACE_GETREGSET, t.tid, reinterpret_cast<void*>(NT_PRSTATUS), &io);
        iovec fp = {&t.fpregs, sizeof t.fpregs};
        t.hasFp = ptrace(PTRACE_GETREGSET, t.tid, reinterpret_cast<void*>(NT_PRFPREG), &fp) == 0;
    }
    return target;
}

void DetachDumpTarget(DumpTarget* target)
{
    if (!target)
        return;
    for (const ThreadState& t : target->threads)
        ptrace(PTRACE_DETACH, t.tid, nullptr, nullptr);
    delete target;
}

int CreateDumpFile(const char* path, int* error)
{
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        *error = errno;
    return fd;
}

void CloseDumpFile(int file)
{
    if (file >= 0)
        close(file);
}

void RemoveDumpFile(const char* path)
{
    unlink(path);
}

int WriteCoreDump(DumpTarget* target, int file, bool fullMemory, uint32_t crashingTid, uint64_t crashRecordAddress)
{
    pid_t pid = target->pid;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/mem", pid);
    int memory = open(path, O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return errno;

    // The crash record gives the crashed thread's registers at the fault.
    CrashRecord record;
    bool haveRecord = crashRecordAddress != 0 &&
                      pread(memory, &record, sizeof record, static_cast<off_t>(crashRecordAddress)) ==
                          static_cast<ssize_t>(sizeof record);
    std::vector<ThreadState> threads = target->threads;
    for (size_t i = 0; i < threads.size(); ++i) {
        if (static_cast<uint32_t>(threads[i].tid) == crashingTid && i != 0)
            std::swap(threads[0], threads[i]);
    }
    if (haveRecord && static_cast<uint32_t>(threads[0].tid) == crashingTid)
        FromMachineContext(record.context, threads[0].regs);

    std::vector<Mapping> mappings = ReadMappings(pid);
    std::vector<Mapping> chosen;
    for (size_t i = 0; i < mappings.size(); ++i) {
        const Mapping& m = mappings[i];
        if (!m.read || m.path == "[vvar]" || m.path == "[vsyscall]")
            continue;
        uint64_t size = m.end - m.start;
        bool stack = false;
        for (const ThreadState& t : threads)
            stack = stack || (t.regs.rsp >= m.start && t.regs.rsp < m.end);
        // The pages made read-only after relocation hold the dynamic section and the
        // link map's roots: a read-only file mapping right below a writable one of the
        // same file. Without them gdb finds no shared library.
        const bool fileBacked = !m.path.empty() && m.path[0] == '/';
        const bool relro = fileBacked && !m.write && !m.exec && i + 1 < mappings.size() &&
                           mappings[i + 1].start == m.end && mappings[i + 1].write && mappings[i + 1].path == m.path;
        bool keep = fullMemory ? size <= kFullAreaLimit
                               : stack || m.path == "[vdso]" || (m.write && size <= kNormalAreaLimit) ||
                                     (relro && size <= kNormalAreaLimit);
        if (keep) {
            chosen.push_back(m);
            continue;
        }
        // The first page of every mapped ELF file: its headers lead gdb to the rest.
        char magic[4] = {};
        if (fileBacked && m.offset == 0 &&
            pread(memory, magic, sizeof magic, static_cast<off_t>(m.start)) == static_cast<ssize_t>(sizeof magic) &&
            memcmp(magic, "\x7f" "ELF", 4) == 0) {
            Mapping head = m;
            head.end = m.start + (size < kElfHeadBytes ? size : kElfHeadBytes);
            chosen.push_back(head);
        }
    }

    std::string notes;
    {
        prpsinfo_t info = {};
        info.pr_pid = pid;
        std::string comm, cmdline;
        snprintf(path, sizeof path, "/proc/%d/comm", pid);
        ReadWholeFile(path, comm);
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        strncpy(info.pr_fname, comm.c_str(), sizeof info.pr_fname - 1);
        snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
        ReadWholeFile(path, cmdline);
        for (char& c : cmdline)
            c = c ? c : ' ';
        strncpy(info.pr_psargs, cmdline.c_str(), sizeof info.pr_psargs - 1);
        info.pr_sname = 'R';
        AddNote(notes, NT_PRPSINFO, "CORE", &info, sizeof info);
    }
    {
        std::string auxv;
        snprintf(path, sizeof path, "/proc/%d/auxv", pid);
        if (ReadWholeFile(path, auxv))
            AddNote(notes, NT_AUXV, "CORE", auxv.data(), auxv.size());
    }
    {
        std::vector<uint64_t> words;
        std::string names;
        uint64_t count = 0;
        words.push_back(0);
        words.push_back(kDumpPageSize);
        for (const Mapping& m : mappings) {
            if (m.path.empty() || m.path[0] != '/')
                continue;
            words.push_back(m.start);
            words.push_back(m.end);
            words.push_back(m.offset / kDumpPageSize);
            names += m.path;
            names += '\0';
            ++count;
        }
        words[0] = count;
        std::string data(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint64_t));
        data += names;
        AddNote(notes, NT_FILE, "CORE", data.data(), data.size());
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        const ThreadState& t = threads[i];
        prstatus_t status = {};
        status.pr_pid = t.tid;
        status.pr_ppid = 0;
        if (i == 0 && haveRecord) {
            status.pr_cursig = static_cast<short>(record.info.si_signo);
            status.pr_info.si_signo = record.info.si_signo;
            status.pr_info.si_code = record.info.si_code;
        }
        static_assert(sizeof status.pr_reg == sizeof t.regs);
        memcpy(&status.pr_reg, &t.regs, sizeof t.regs);
        status.pr_fpvalid = t.hasFp ? 1 : 0;
        AddNote(notes, NT_PRSTATUS, "CORE", &status, sizeof status);
        if (i == 0 && haveRecord)
            AddNote(notes, NT_SIGINFO, "CORE", &record.info, sizeof record.info);
        if (t.hasFp)
            AddNote(notes, NT_FPREGSET, "CORE", &t.fpregs, sizeof t.fpregs);
    }

    Elf64_Ehdr header = {};
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<Elf64_Half>(1 + chosen.size());

    std::vector<Elf64_Phdr> programs(1 + chosen.size());
    uint64_t offset = sizeof header + programs.size() * sizeof(Elf64_Phdr);
    programs[0] = {};
    programs[0].p_type = PT_NOTE;
    programs[0].p_offset = offset;
    programs[0].p_filesz = notes.size();
    programs[0].p_align = 4;
    offset = AlignUp(offset + notes.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Mapping& m = chosen[i];
        Elf64_Phdr& p = programs[i + 1];
        p = {};
        p.p_type = PT_LOAD;
        p.p_flags = (m.read ? PF_R : 0) | (m.write ? PF_W : 0) | (m.exec ? PF_X : 0);
        p.p_offset = offset;
        p.p_vaddr = m.start;
        p.p_filesz = m.end - m.start;
        p.p_memsz = m.end - m.start;
        p.p_align = kDumpPageSize;
        offset += p.p_filesz;
    }

    int result = 0;
    if (!WriteAll(file, &header, sizeof header, 0) ||
        !WriteAll(file, programs.data(), programs.size() * sizeof(Elf64_Phdr), sizeof header) ||
        !WriteAll(file, notes.data(), notes.size(), programs[0].p_offset)) {
        result = errno ? errno : EIO;
    }
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chosen.size() && result == 0; ++i) {
        const Elf64_Phdr& p = programs[i + 1];
        for (uint64_t done = 0; done < p.p_filesz && result == 0;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), p.p_filesz - done));
            ssize_t got = pread(memory, chunk.data(), n, static_cast<off_t>(p.p_vaddr + done));
            if (got <= 0) {
                // Unreadable pages are written as zeros.
                memset(chunk.data(), 0, n);
                got = static_cast<ssize_t>(std::min<size_t>(n, kDumpPageSize));
            }
            if (!WriteAll(file, chunk.data(), static_cast<size_t>(got), p.p_offset + done))
                result = errno ? errno : EIO;
            done += static_cast<uint64_t>(got);
        }
    }
    close(memory);
    return result;
}

} // namespace Platform
