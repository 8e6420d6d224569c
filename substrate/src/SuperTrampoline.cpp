#include "SuperTrampoline.h"

#include <runtime/Class.h>
#include <runtime/Diagnostics.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>

// A trampoline cannot know the signature of the method it stands for, so it cannot be a C++
// function. Each one is a few bytes of machine code that loads its closure (class and
// selector) into a scratch register and jumps to a shared assembly routine; that routine saves
// every argument register, asks nimbrel_resolve_super for the superclass's current
// implementation, restores the registers and jumps there, leaving the arguments, the stack and
// the return address exactly as the caller set them.

namespace {

struct Closure {
    Class cls;
    SEL sel;
};

}

extern "C" void nimbrel_super_trampoline();

// Called only from the trampoline's assembly, which finds it by this unmangled name.
extern "C" __attribute__((visibility("hidden"))) IMP nimbrel_resolve_super(const Closure* closure);
extern "C" IMP nimbrel_resolve_super(const Closure* closure) { return closure->cls->superclass()->lookUpMethod(closure->sel)->imp; }

#if defined(__x86_64__)

namespace {

constexpr std::size_t stubSize = 32;

struct StubPage {
    unsigned char* base { nullptr };
    std::size_t used { 0 };
    std::size_t size { 0 };
};

StubPage g_page;

// The closures live as long as their trampolines, which is the life of the process; they are
// kept here rather than only in the stubs, which the leak checker cannot read.
std::deque<Closure>& closures()
{
    static auto* all = new std::deque<Closure>();
    return *all;
}

bool newPage()
{
    std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    g_page = { static_cast<unsigned char*>(memory), 0, size };
    return true;
}

}

IMP substrate::makeSuperTrampoline(Class cls, SEL sel)
{
    if ((!g_page.base || g_page.used + stubSize > g_page.size) && !newPage()) {
        rt::reportDiagnostic("MSHookMessageEx: could not map memory for a trampoline");
        return nullptr;
    }
    Closure* closure = &closures().emplace_back(Closure { cls, sel });
    unsigned char* stub = g_page.base + g_page.used;

    unsigned char code[stubSize];
    std::memset(code, 0xCC, sizeof code);
    auto closureAddress = reinterpret_cast<std::uint64_t>(closure);
    auto routineAddress = reinterpret_cast<std::uint64_t>(&nimbrel_super_trampoline);
    code[0] = 0x49; // mov r10, imm64
    code[1] = 0xBA;
    std::memcpy(code + 2, &closureAddress, 8);
    code[10] = 0x49; // mov r11, imm64
    code[11] = 0xBB;
    std::memcpy(code + 12, &routineAddress, 8);
    code[20] = 0x41; // jmp r11
    code[21] = 0xFF;
    code[22] = 0xE3;

    // Write the stub with the page writable, then make it executable again: never both.
    if (mprotect(g_page.base, g_page.size, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    std::memcpy(stub, code, sizeof code);
    mprotect(g_page.base, g_page.size, PROT_READ | PROT_EXEC);
    g_page.used += stubSize;
    return reinterpret_cast<IMP>(stub);
}

#else
#error "the super trampoline is written for x86-64 only"
#endif
