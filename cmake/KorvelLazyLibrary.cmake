# Stand-ins for a shared library's functions (x86-64, System V ABI): one small function per
# name in LIST, with the library's own name, that jumps to the real function once the library is
# loaded. Until then it saves the caller's argument registers, asks BIND (a C function taking the
# name's index and returning the real address) and jumps there with the arguments untouched, so
# any signature, variadic ones included, passes through. The stand-ins are hidden: each program
# or module has its own and exports none. The real addresses are kept in SLOTS,
# an array of pointers the C++ half defines; NAMES_FILE receives the names as C string literals
# in the same order, for it to look them up.
function(korvel_lazy_library_stubs)
    cmake_parse_arguments(ARG "" "LIST;ASSEMBLY_FILE;NAMES_FILE;SLOTS;BIND" "" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_LIST})
    file(STRINGS ${ARG_LIST} lines)
    set(names)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line AND NOT line MATCHES "^#")
            if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
                message(FATAL_ERROR "${ARG_LIST}: '${line}' is not a symbol name")
            endif()
            list(APPEND names ${line})
        endif()
    endforeach()

    set(assembly "# Generated from ${ARG_LIST} by cmake/KorvelLazyLibrary.cmake.\n\t.text\n")
    set(literals "// Generated from ${ARG_LIST} by cmake/KorvelLazyLibrary.cmake.\n")
    set(index 0)
    foreach(name IN LISTS names)
        math(EXPR offset "${index} * 8")
        string(APPEND assembly
            "\t.globl ${name}\n\t.hidden ${name}\n\t.type ${name}, @function\n\t.p2align 4\n${name}:\n"
            "\tmovq ${ARG_SLOTS}+${offset}(%rip), %r11\n\ttestq %r11, %r11\n\tjz 1f\n\tjmp *%r11\n"
            "1:\tmovl $${index}, %r11d\n\tjmp korvel_lazy_bind_and_jump\n\t.size ${name}, .-${name}\n\n")
        string(APPEND literals "\"${name}\",\n")
        math(EXPR index "${index} + 1")
    endforeach()
    # On entry the stack is 8 bytes past a 16-byte boundary (the caller's return address); one
    # push of the frame pointer, eight of general registers and 128 bytes of vector registers
    # keep the call below aligned. %r11 is free to use here, as in any PLT entry.
    string(APPEND assembly [=[
	.p2align 4
	.type korvel_lazy_bind_and_jump, @function
korvel_lazy_bind_and_jump:
	.cfi_startproc
	pushq %rbp
	.cfi_def_cfa_offset 16
	.cfi_offset %rbp, -16
	movq %rsp, %rbp
	.cfi_def_cfa_register %rbp
	pushq %rdi
	pushq %rsi
	pushq %rdx
	pushq %rcx
	pushq %r8
	pushq %r9
	pushq %rax
	pushq %r11
	subq $128, %rsp
	movdqu %xmm0, 0(%rsp)
	movdqu %xmm1, 16(%rsp)
	movdqu %xmm2, 32(%rsp)
	movdqu %xmm3, 48(%rsp)
	movdqu %xmm4, 64(%rsp)
	movdqu %xmm5, 80(%rsp)
	movdqu %xmm6, 96(%rsp)
	movdqu %xmm7, 112(%rsp)
	movl %r11d, %edi
]=] "\tcall ${ARG_BIND}\n" [=[
	movq %rax, %r11
	movdqu 0(%rsp), %xmm0
	movdqu 16(%rsp), %xmm1
	movdqu 32(%rsp), %xmm2
	movdqu 48(%rsp), %xmm3
	movdqu 64(%rsp), %xmm4
	movdqu 80(%rsp), %xmm5
	movdqu 96(%rsp), %xmm6
	movdqu 112(%rsp), %xmm7
	addq $136, %rsp
	popq %rax
	popq %r9
	popq %r8
	popq %rcx
	popq %rdx
	popq %rsi
	popq %rdi
	popq %rbp
	.cfi_def_cfa %rsp, 8
	jmp *%r11
	.cfi_endproc
	.size korvel_lazy_bind_and_jump, .-korvel_lazy_bind_and_jump

	.section .note.GNU-stack,"",@progbits
]=])
    # Written only when changed, so that a reconfigure rebuilds nothing that did not change.
    file(CONFIGURE OUTPUT ${ARG_ASSEMBLY_FILE} CONTENT "${assembly}" @ONLY)
    file(CONFIGURE OUTPUT ${ARG_NAMES_FILE} CONTENT "${literals}" @ONLY)
endfunction()
