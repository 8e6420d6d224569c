// The shared half of a super trampoline (see SuperTrampoline.cpp). On entry r10 holds the
// closure and the stack is as the caller of the hooked method left it.
    .intel_syntax noprefix
    .text
    .globl nimbrel_super_trampoline
    .hidden nimbrel_super_trampoline
    .type nimbrel_super_trampoline, @function
nimbrel_super_trampoline:
    .cfi_startproc
    endbr64
    push rbp
    .cfi_def_cfa_offset 16
    .cfi_offset rbp, -16
    mov rbp, rsp
    .cfi_def_cfa_register rbp
    sub rsp, 192
    mov [rsp + 0], rdi
    mov [rsp + 8], rsi
    mov [rsp + 16], rdx
    mov [rsp + 24], rcx
    mov [rsp + 32], r8
    mov [rsp + 40], r9
    mov [rsp + 48], rax
    movaps [rsp + 64], xmm0
    movaps [rsp + 80], xmm1
    movaps [rsp + 96], xmm2
    movaps [rsp + 112], xmm3
    movaps [rsp + 128], xmm4
    movaps [rsp + 144], xmm5
    movaps [rsp + 160], xmm6
    movaps [rsp + 176], xmm7
    mov rdi, r10
    call nimbrel_resolve_super@PLT
    mov r11, rax
    mov rdi, [rsp + 0]
    mov rsi, [rsp + 8]
    mov rdx, [rsp + 16]
    mov rcx, [rsp + 24]
    mov r8, [rsp + 32]
    mov r9, [rsp + 40]
    mov rax, [rsp + 48]
    movaps xmm0, [rsp + 64]
    movaps xmm1, [rsp + 80]
    movaps xmm2, [rsp + 96]
    movaps xmm3, [rsp + 112]
    movaps xmm4, [rsp + 128]
    movaps xmm5, [rsp + 144]
    movaps xmm6, [rsp + 160]
    movaps xmm7, [rsp + 176]
    mov rsp, rbp
    pop rbp
    .cfi_def_cfa rsp, 8
    jmp r11
    .cfi_endproc
    .size nimbrel_super_trampoline, .-nimbrel_super_trampoline
    .section .note.GNU-stack,"",@progbits
